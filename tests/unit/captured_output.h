// What a piece of code writes to its two output streams, caught.
#pragma once

#include <cstdio>
#include <cstdlib>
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

#ifdef _WIN32
// Windows has no streams in memory: temporary files, binary, so the bytes are the ones written.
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
#else
// Calls write(out, err) with two streams in memory, so that a limit on file sizes (a full disk
// made by a test) leaves them alone; what it returns becomes the status.
template <typename Write> captured_output capture_output(Write&& write) {
    char* out_text = nullptr;
    char* err_text = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    std::FILE* err = open_memstream(&err_text, &err_size);
    captured_output result;
    result.status = write(out, err);
    std::fclose(out);
    std::fclose(err);
    result.out.assign(out_text, out_size);
    result.err.assign(err_text, err_size);
    std::free(out_text);
    std::free(err_text);
    return result;
}
#endif

} // namespace kelmo
