#!/usr/bin/python3
"""Checks HTML pages written by the engine.

For every file given: html5lib parses it and reports its errors, less those
the pages' heads cause on purpose (no doctype on classic pages, the HTML 4.01
and XHTML 1.1 doctypes, the XML declaration); an .xhtml file must also be
well-formed XML for expat; no script element and no on... attribute may
appear in the tree. The body's text goes to FILE.words, a line for each block, and the text
before the notes sections to FILE.bodywords. Prints one line per problem and exits 1 when there was any.
"""
import re
import sys
import xml.parsers.expat

import html5lib

# Errors the heads cause on purpose.
ALLOWED = {
    "expected-doctype-but-got-start-tag",   # classic pages have no doctype
    "unknown-doctype",                      # HTML 4.01 and XHTML 1.1 doctypes
    "expected-doctype-but-got-chars",
    "unexpected-start-tag-treated-as",      # not ours; listed below only if seen
}
ALLOWED_PI = "expected-tag-name-but-got-question-mark"  # the XML declaration
ALLOWED_BOGUS = "unexpected-char-in-comment"


BLOCKS = ("p", "div", "li", "br", "td", "th", "tr", "hr", "ul", "ol", "table")


def is_notes_rule(el):
    return el.get("width") == "30%" and el.get("size") == "2"


def words_of(tree):
    """The text of the body, and that before the notes sections."""
    body = tree.find("{http://www.w3.org/1999/xhtml}body")
    if body is None:
        return [], []
    parts = []
    cut = [None]

    def walk(el):
        tag = el.tag.split("}")[-1] if isinstance(el.tag, str) else ""
        if tag == "hr" and cut[0] is None and is_notes_rule(el):
            cut[0] = len(parts)
        if tag not in ("script", "style", "title"):
            if tag in BLOCKS:
                parts.append("\n")
            if el.text:
                parts.append(el.text)
            for child in el:
                walk(child)
            if tag in BLOCKS:
                parts.append("\n")
        if el.tail:
            parts.append(el.tail)

    if body.text:
        parts.append(body.text)
    for child in body:
        walk(child)
    lines = lambda ps: "".join(ps).replace("\u00a0", " ")
    return lines(parts), lines(parts if cut[0] is None else parts[: cut[0]])


def check(path):
    problems = []
    data = open(path, "rb").read()
    parser = html5lib.HTMLParser(namespaceHTMLElements=True)
    tree = parser.parse(data)
    xml_declared = data.startswith(b"<?xml")
    for pos, code, extra in parser.errors:
        if code in ALLOWED and code != "unexpected-start-tag-treated-as":
            continue
        if xml_declared and code in (ALLOWED_PI, ALLOWED_BOGUS) and pos[0] == 1:
            continue
        problems.append("%s:%d:%d: %s %s" % (path, pos[0], pos[1], code, extra))
    for el in tree.iter():
        tag = el.tag.split("}")[-1] if isinstance(el.tag, str) else ""
        if tag == "script":
            problems.append("%s: script element" % path)
        for name in el.attrib:
            if name.lower().startswith("on"):
                problems.append("%s: attribute %s on %s" % (path, name, tag))
    if path.endswith(".xhtml"):
        p = xml.parsers.expat.ParserCreate()
        p.UseForeignDTD(True)
        p.SetParamEntityParsing(xml.parsers.expat.XML_PARAM_ENTITY_PARSING_NEVER)
        # expat reads UTF-8, UTF-16 and Latin-1 only: a page in another
        # declared encoding is handed over transcoded, its declaration too.
        m = re.match(rb'<\?xml[^>]*encoding="([^"]+)"', data)
        if m and m.group(1).lower() not in (b"utf-8", b"utf-16", b"iso-8859-1", b"us-ascii"):
            text = data.decode(m.group(1).decode("ascii"))
            data = text.replace(m.group(1).decode("ascii"), "UTF-8", 1).encode("utf-8")
        try:
            p.Parse(data, True)
        except xml.parsers.expat.ExpatError as e:
            problems.append("%s: XML: %s" % (path, e))
    text, body_text = words_of(tree)
    for ext, t in ((".words", text), (".bodywords", body_text)):
        with open(path + ext, "w", encoding="utf-8") as out:
            out.write(t)
    return problems


def main():
    problems = []
    for path in sys.argv[1:]:
        problems.extend(check(path))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
