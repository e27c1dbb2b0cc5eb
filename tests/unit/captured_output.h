// What a piece of code writes to its two output streams, caught in memory.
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

// Calls write(out, err) with two streams in memory; what it returns becomes the status.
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

} // namespace kelmo
