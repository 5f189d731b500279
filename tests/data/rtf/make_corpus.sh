#!/bin/sh
# Remakes the RTF corpus of the reader's tests: small documents written by
# three word processors (LibreOffice Writer, pandoc, AbiWord), each saved as
# RTF and, by the same program, as plain UTF-8 text from that RTF.
# Needs: libreoffice-writer-nogui, pandoc, abiword, python3. Not run by CI.
# Usage: tests/data/rtf/make_corpus.sh [PART ...]   (writes beside this script)
#   PART: lo_doc, lo_tables, pandoc_doc, abi_doc; all of them when none given.
set -eu
parts=${*:-"lo_doc lo_tables pandoc_doc abi_doc"}
want() { case " $parts " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

# A 24 x 16 PNG picture (a blue square on white), written without any image tool.
python3 - "$work/pic.png" <<'PY'
import struct, sys, zlib
w, h = 24, 16
rows = b''.join(b'\0' + b''.join((b'\x20\x40\xc0' if 4 <= x < 20 and 4 <= y < 12 else b'\xff\xff\xff')
                                 for x in range(w)) for y in range(h))
def chunk(t, d):
    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) \
    + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
PY
b64=$(base64 -w0 "$work/pic.png")

# ---------------------------------------------------------------------------
# LibreOffice: Word-97 lists with bullets, nested tables, a PNG picture, a
# footnote, a hyperlink, a line break and text outside the ANSI page.
if want lo_doc; then
cat > "$work/lo_doc.fodt" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <text:list-style style:name="LB">
   <text:list-level-style-bullet text:level="1" text:bullet-char="•">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.25in" fo:margin-left="0.5in"/>
    </style:list-level-properties>
   </text:list-level-style-bullet>
   <text:list-level-style-bullet text:level="2" text:bullet-char="◦">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.25in" fo:margin-left="1in"/>
    </style:list-level-properties>
   </text:list-level-style-bullet>
  </text:list-style>
  <text:list-style style:name="LN">
   <text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix=".">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.25in" fo:margin-left="0.5in"/>
    </style:list-level-properties>
   </text:list-level-style-number>
  </text:list-style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:h text:outline-level="1">Informe de evaluación</text:h>
  <text:p>Texto con <text:span text:style-name="B">negrita</text:span>, <text:span text:style-name="I">cursiva</text:span> y acentos: año, ¿qué?, ¡sí!, 12,50 €.</text:p>
  <text:p>Griego Ελληνικά, ruso Русский, japonés 日本語, símbolos ≤ ≥ → ✓.</text:p>
  <text:p>Primera línea<text:line-break/>segunda línea<text:tab/>tras tabulador.</text:p>
  <text:list text:style-name="LB">
   <text:list-item><text:p>Viñeta uno</text:p>
    <text:list><text:list-item><text:p>Subviñeta</text:p></text:list-item></text:list>
   </text:list-item>
   <text:list-item><text:p>Viñeta dos</text:p></text:list-item>
  </text:list>
  <text:list text:style-name="LN">
   <text:list-item><text:p>Paso primero</text:p></text:list-item>
   <text:list-item><text:p>Paso segundo</text:p></text:list-item>
  </text:list>
  <table:table table:name="T1">
   <table:table-column table:number-columns-repeated="2"/>
   <table:table-row>
    <table:table-cell><text:p>Celda A1</text:p></table:table-cell>
    <table:table-cell><text:p>Celda B1</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell>
     <table:table table:name="T2">
      <table:table-column table:number-columns-repeated="2"/>
      <table:table-row>
       <table:table-cell><text:p>Interior 1</text:p></table:table-cell>
       <table:table-cell><text:p>Interior 2</text:p></table:table-cell>
      </table:table-row>
     </table:table>
     <text:p>Tras la tabla interior</text:p>
    </table:table-cell>
    <table:table-cell><text:p>Celda B2</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <text:p>Imagen: <draw:frame draw:name="img1" text:anchor-type="as-char" svg:width="0.5in" svg:height="0.333in"><draw:image><office:binary-data>$b64</office:binary-data></draw:image></draw:frame> fin.</text:p>
  <text:p>Una nota<text:note text:id="n1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Texto de la nota.</text:p></text:note-body></text:note> y un <text:a xlink:type="simple" xlink:href="https://example.org/informe">enlace</text:a> al final.</text:p>
 </office:text></office:body>
</office:document>
EOF
(cd "$work" && soffice --headless --convert-to rtf --outdir "$work/out" lo_doc.fodt >/dev/null 2>&1)
cp "$work/out/lo_doc.rtf" "$work/lo_doc.rtf"
(cd "$work" && soffice --headless --convert-to "txt:Text (encoded):UTF8" --outdir "$work/out" lo_doc.rtf >/dev/null 2>&1)
cp "$work/out/lo_doc.rtf" "$here/lo_doc.rtf"
cp "$work/out/lo_doc.txt" "$here/lo_doc.txt"
fi

# ---------------------------------------------------------------------------
# LibreOffice tables: horizontal and vertical merges, a 3 x 3 merge, a table
# nested in a table, a table straight after a list, shading and borders.
# (LibreOffice 7.4 drops, on reading RTF, a row holding a table nested a
# third level deep, so its text export would not show that text.)
if want lo_tables; then
cat > "$work/lo_tables.fodt" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="Sh" style:family="table-cell">
   <style:table-cell-properties fo:background-color="#c0d8f0" fo:border="0.5pt solid #000000"/>
  </style:style>
  <style:style style:name="Bd" style:family="table-cell">
   <style:table-cell-properties fo:background-color="transparent" fo:border-left="2.25pt double #800000"
    fo:border-right="0.5pt solid #000000" fo:border-top="1pt solid #008000" fo:border-bottom="none"/>
  </style:style>
  <text:list-style style:name="LN">
   <text:list-level-style-number text:level="1" style:num-format="1" style:num-suffix=".">
    <style:list-level-properties text:list-level-position-and-space-mode="label-alignment">
     <style:list-level-label-alignment text:label-followed-by="listtab" fo:text-indent="-0.25in" fo:margin-left="0.5in"/>
    </style:list-level-properties>
   </text:list-level-style-number>
  </text:list-style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:p>Tablas del informe</text:p>
  <table:table table:name="Merges">
   <table:table-column table:number-columns-repeated="4"/>
   <table:table-row>
    <table:table-cell table:number-columns-spanned="2"><text:p>Cabecera ancha</text:p></table:table-cell>
    <table:covered-table-cell/>
    <table:table-cell><text:p>Media</text:p></table:table-cell>
    <table:table-cell><text:p>Casos</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell table:number-rows-spanned="2"><text:p>Grupo alto</text:p></table:table-cell>
    <table:table-cell><text:p>Carga</text:p></table:table-cell>
    <table:table-cell><text:p>3,5</text:p></table:table-cell>
    <table:table-cell><text:p>40</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:covered-table-cell/>
    <table:table-cell><text:p>Ritmo</text:p></table:table-cell>
    <table:table-cell><text:p>4,25</text:p></table:table-cell>
    <table:table-cell><text:p>41</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell><text:p>Grupo bajo</text:p></table:table-cell>
    <table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="1"><text:p>Sin datos</text:p></table:table-cell>
    <table:covered-table-cell/>
    <table:table-cell><text:p>0</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <text:p>Bloque grande</text:p>
  <table:table table:name="Block">
   <table:table-column table:number-columns-repeated="4"/>
   <table:table-row>
    <table:table-cell table:number-columns-spanned="3" table:number-rows-spanned="3"><text:p>Nueve celdas</text:p></table:table-cell>
    <table:covered-table-cell table:number-columns-repeated="2"/>
    <table:table-cell><text:p>D1</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:covered-table-cell table:number-columns-repeated="3"/>
    <table:table-cell><text:p>D2</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:covered-table-cell table:number-columns-repeated="3"/>
    <table:table-cell><text:p>D3</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell><text:p>A4</text:p></table:table-cell>
    <table:table-cell><text:p>B4</text:p></table:table-cell>
    <table:table-cell><text:p>C4</text:p></table:table-cell>
    <table:table-cell><text:p>D4</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <text:p>Anidadas</text:p>
  <table:table table:name="Outer">
   <table:table-column table:number-columns-repeated="2"/>
   <table:table-row>
    <table:table-cell><text:p>Exterior uno</text:p></table:table-cell>
    <table:table-cell><text:p>Exterior dos</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell>
     <table:table table:name="Middle">
      <table:table-column table:number-columns-repeated="2"/>
      <table:table-row>
       <table:table-cell><text:p>Medio uno</text:p></table:table-cell>
       <table:table-cell><text:p>Medio dos</text:p></table:table-cell>
      </table:table-row>
      <table:table-row>
       <table:table-cell><text:p>Medio tres</text:p></table:table-cell>
       <table:table-cell><text:p>Medio cuatro</text:p></table:table-cell>
      </table:table-row>
     </table:table>
     <text:p>Tras el medio</text:p>
    </table:table-cell>
    <table:table-cell><text:p>Exterior cuatro</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <text:list text:style-name="LN">
   <text:list-item><text:p>Paso primero</text:p></text:list-item>
   <text:list-item><text:p>Paso segundo</text:p></text:list-item>
  </text:list>
  <table:table table:name="Styled">
   <table:table-column table:number-columns-repeated="3"/>
   <table:table-row>
    <table:table-cell table:style-name="Sh"><text:p>Sombreada</text:p></table:table-cell>
    <table:table-cell table:style-name="Bd"><text:p>Bordes mixtos</text:p></table:table-cell>
    <table:table-cell table:style-name="Sh"><text:p>Azul</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell table:style-name="Bd"><text:p>Doble</text:p></table:table-cell>
    <table:table-cell table:style-name="Sh"><text:p>Clara</text:p></table:table-cell>
    <table:table-cell><text:p>Lisa</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <text:p>Fin de las tablas.</text:p>
 </office:text></office:body>
</office:document>
EOF
(cd "$work" && soffice --headless --convert-to rtf --outdir "$work/out" lo_tables.fodt >/dev/null 2>&1)
cp "$work/out/lo_tables.rtf" "$work/lo_tables.rtf"
(cd "$work" && soffice --headless --convert-to "txt:Text (encoded):UTF8" --outdir "$work/out" lo_tables.rtf >/dev/null 2>&1)
cp "$work/out/lo_tables.rtf" "$here/lo_tables.rtf"
cp "$work/out/lo_tables.txt" "$here/lo_tables.txt"
fi

# ---------------------------------------------------------------------------
# pandoc: headings, emphasis, lists, a table, a link, a picture. Its text is
# pandoc's own plain-text rendering of the same source.
if want pandoc_doc; then
cat > "$work/pandoc_doc.md" <<'EOF'
# Datos descriptivos

Texto con *énfasis*, **fuerza** y `código`; año, ¿qué?, 12,50 €, Ελληνικά y Русский.

- Primera viñeta
- Segunda viñeta
    1. Anidada uno
    2. Anidada dos

| Factor | Media |
|--------|-------|
| Carga  | 3,5   |
| Ritmo  | 4,25  |

Un [enlace](https://example.org/datos) al final.

![Figura](pic.png)

EOF
(cd "$work" && pandoc -s -t rtf -o "$here/pandoc_doc.rtf" pandoc_doc.md)
(cd "$work" && pandoc -t plain --wrap=none -o "$here/pandoc_doc.txt" pandoc_doc.md)
fi

# ---------------------------------------------------------------------------
# AbiWord: from HTML with a list, a table, a picture and accented text.
if want abi_doc; then
cat > "$work/abi_doc.html" <<'EOF'
<html><head><meta charset="utf-8"><title>abi</title></head><body>
<h1>Resumen del estudio</h1>
<p>Texto en <b>negrita</b> e <i>itálica</i>: año, ¿qué?, ¡sí!, 12,50 €, Ελληνικά.</p>
<ul><li>Elemento uno</li><li>Elemento dos</li></ul>
<ol><li>Primero</li><li>Segundo</li></ol>
<table border="1"><tr><td>Uno</td><td>Dos</td></tr><tr><td>Tres</td><td>Cuatro</td></tr></table>
<p>Imagen <img src="pic.png" width="24" height="16"> y un <a href="https://example.org/x">enlace</a>.</p>
</body></html>
EOF
(cd "$work" && abiword --to=rtf -o "$here/abi_doc.rtf" abi_doc.html)
(cd "$work" && abiword --to=txt -o "$here/abi_doc.txt" "$here/abi_doc.rtf")
fi
echo "corpus written to $here"
