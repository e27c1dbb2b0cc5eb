// What a piece of code writes to its two output streams, caught.
#pragma once

#include <cstdio>
#include <string>

namespace kelmo {

struct captured_output {
    int status = -1;
    std::string out;
    std::string err;
};

// Everything written to the stream, from its start.
inline std::string written_to(std::FILE* stream) {
    std::string text;
    std::rewind(stream);
    char chunk[4096];
    for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) {
        text.append(chunk, got);
    }
    return text;
}

// Calls write(out, err) with two temporary files (binary on every system, so the bytes are the
// ones written); what it returns becomes the status.
template <typename Write> captured_output capture_output(Write&& write) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    captured_output result;
    result.status = write(out, err);
    result.out = written_to(out);
    result.err = written_to(err);
    std::fclose(out);
    std::fclose(err);
    return result;
}

} // namespace kelmo
