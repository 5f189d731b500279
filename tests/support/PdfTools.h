// Reading printed PDF files back with the poppler command-line tools
// (pdfinfo, pdftotext). A missing tool fails the calling test: the tools are
// part of the test machine (tools/setup.sh installs them).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline bool PdfToolAvailable(const std::string& tool) {
    const std::string cmd = "command -v " + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Quotes a path for the shell.
inline std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// The standard output of a command (stderr dropped); fails the test when the
// tool is missing.
inline std::string RunPdfTool(const std::string& tool, const std::string& args) {
    if (!PdfToolAvailable(tool)) {
        ADD_FAILURE() << tool << " is not installed (poppler-utils)";
        return {};
    }
    const std::string cmd = tool + " " + args + " 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << tool;
        return {};
    }
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
    return out;
}

// pdfinfo's "Key: value" lines.
inline std::map<std::string, std::string> PdfInfo(const std::string& path) {
    std::map<std::string, std::string> info;
    std::istringstream in(RunPdfTool("pdfinfo", ShellQuote(path)));
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t v = colon + 1;
        while (v < line.size() && line[v] == ' ') ++v;
        info[line.substr(0, colon)] = line.substr(v);
    }
    return info;
}

inline int PdfPageCount(const std::string& path) {
    const auto info = PdfInfo(path);
    const auto it = info.find("Pages");
    return it == info.end() ? -1 : std::atoi(it->second.c_str());
}

// The text of one page (1-based) laid out as on the page.
inline std::string PdfPageText(const std::string& path, int page) {
    return RunPdfTool("pdftotext", "-layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                                        ShellQuote(path) + " -");
}

struct PdfWord {
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::string text;
};

struct PdfBoxes {
    double pageWidth = 0, pageHeight = 0;  // of the first page, points
    std::vector<PdfWord> words;
};

// Every word with its box in points (pdftotext -bbox).
inline PdfBoxes PdfWordBoxes(const std::string& path) {
    PdfBoxes out;
    std::istringstream in(RunPdfTool("pdftotext", "-bbox " + ShellQuote(path) + " -"));
    std::string line;
    int page = 0;
    auto attr = [](const std::string& l, const char* name) {
        const std::string key = std::string(name) + "=\"";
        const size_t p = l.find(key);
        return p == std::string::npos ? 0.0 : std::atof(l.c_str() + p + key.size());
    };
    while (std::getline(in, line)) {
        if (line.find("<page ") != std::string::npos) {
            ++page;
            if (page == 1) {
                out.pageWidth = attr(line, "width");
                out.pageHeight = attr(line, "height");
            }
        } else if (line.find("<word ") != std::string::npos) {
            PdfWord w;
            w.page = page;
            w.xMin = attr(line, "xMin");
            w.yMin = attr(line, "yMin");
            w.xMax = attr(line, "xMax");
            w.yMax = attr(line, "yMax");
            const size_t gt = line.find('>');
            const size_t end = line.rfind("</word>");
            if (gt != std::string::npos && end != std::string::npos && end > gt) w.text = line.substr(gt + 1, end - gt - 1);
            out.words.push_back(w);
        }
    }
    return out;
}

}  // namespace testsupport

namespace testsupport {

// One page rendered by pdftoppm: 8-bit RGB, row by row.
struct PdfRaster {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Page `page` (1-based) of a PDF at `dpi`, through pdftoppm's PPM output;
// with a width and height above 0, only that area of it, from (x, y) in
// pixels at dpi.
inline PdfRaster PdfPageRaster(const std::string& path, int page, int dpi, int x = 0, int y = 0, int width = 0,
                               int height = 0) {
    PdfRaster out;
    std::string area;
    if (width > 0 && height > 0)
        area = " -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W " + std::to_string(width) + " -H " +
               std::to_string(height);
    const std::string ppm = RunPdfTool("pdftoppm", "-r " + std::to_string(dpi) + " -f " + std::to_string(page) +
                                                       " -l " + std::to_string(page) + area + " -singlefile " +
                                                       ShellQuote(path));
    // "P6", width, height, the largest value (255), one blank, the samples.
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> out.width >> out.height >> maxValue;
    if (magic != "P6" || out.width <= 0 || out.height <= 0 || maxValue != 255) {
        ADD_FAILURE() << "pdftoppm gave no picture of page " << page << " of " << path;
        return {};
    }
    const size_t start = static_cast<size_t>(in.tellg()) + 1;
    const size_t bytes = static_cast<size_t>(out.width) * out.height * 3;
    if (ppm.size() < start + bytes) {
        ADD_FAILURE() << "pdftoppm's picture of page " << page << " is cut short";
        return {};
    }
    out.rgb.assign(ppm.begin() + static_cast<std::ptrdiff_t>(start),
                   ppm.begin() + static_cast<std::ptrdiff_t>(start + bytes));
    return out;
}

}  // namespace testsupport
