#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace corpus {

// The corpus's Windows and enhanced metafiles that expect.tsv says the program opens, as paths
// relative to `corpus_dir` (e.g. "emf/pillow/drawing.emf"), in the file's order.
inline std::vector<std::string> loadable_metafiles(const std::filesystem::path& corpus_dir) {
    std::ifstream in(corpus_dir / "expect.tsv");
    std::string line;
    std::getline(in, line);  // column names
    std::vector<std::string> out;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string path, expected;
        std::getline(fields, path, '\t');
        std::getline(fields, expected, '\t');
        if (expected == "load" && (path.rfind("wmf/", 0) == 0 || path.rfind("emf/", 0) == 0)) out.push_back(path);
    }
    return out;
}

}  // namespace corpus
