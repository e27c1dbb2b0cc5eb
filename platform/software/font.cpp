#include "platform/software/font.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace kelmo {

std::string find_font_file(const char* family, const char* style) {
    std::string file;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return file;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (match != nullptr) {
        // fontconfig always answers with some font; only the asked family is good enough.
        FcChar8* matched_family = nullptr;
        FcChar8* matched_style = nullptr;
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
            FcPatternGetString(match, FC_STYLE, 0, &matched_style) == FcResultMatch &&
            FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(matched_family), family) == 0 &&
            std::strcmp(reinterpret_cast<const char*>(matched_style), style) == 0) {
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

namespace {

constexpr const char* text_family = "DejaVu Sans";
constexpr const char* text_style = "Bold";
constexpr int text_point_size = 14;

// Latin-1 is all the game writes; glyphs outside it are drawn as "?".
constexpr int glyph_count = 256;

struct glyph {
    int left = 0;    // pen to first column
    int top = 0;     // line top to first row
    int advance = 0; // pen movement
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width * height, 0 to 255
};

struct text_font {
    bool tried = false;
    bool ready = false;
    std::array<glyph, glyph_count> glyphs;
};

text_font font;

glyph render_glyph(TTF_Font* face, std::uint16_t code, int ascent) {
    glyph result;
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
    if (TTF_GlyphMetrics(face, code, &min_x, &max_x, &min_y, &max_y, &advance) != 0) {
        return result;
    }
    result.advance = advance;
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = TTF_RenderGlyph_Blended(face, code, white);
    if (rendered == nullptr) {
        return result;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (argb == nullptr) {
        return result;
    }
    // The rendered cell spans the font's whole line height with the pen at x 0; keep only the
    // rows and columns that carry ink.
    int first_row = argb->h, last_row = -1, first_col = argb->w, last_col = -1;
    for (int row = 0; row < argb->h; ++row) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + row * argb->pitch);
        for (int col = 0; col < argb->w; ++col) {
            if ((line[col] >> 24) != 0) {
                first_row = std::min(first_row, row);
                last_row = std::max(last_row, row);
                first_col = std::min(first_col, col);
                last_col = std::max(last_col, col);
            }
        }
    }
    if (last_row >= 0) {
        result.left = first_col;
        result.top = first_row;
        result.width = last_col - first_col + 1;
        result.height = last_row - first_row + 1;
        result.coverage.resize(static_cast<std::size_t>(result.width * result.height));
        for (int row = 0; row < result.height; ++row) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(argb->pixels) + (first_row + row) * argb->pitch);
            for (int col = 0; col < result.width; ++col) {
                result.coverage[static_cast<std::size_t>(row * result.width + col)] =
                    static_cast<std::uint8_t>(line[first_col + col] >> 24);
            }
        }
    }
    (void)ascent;
    SDL_FreeSurface(argb);
    return result;
}

bool open_font() {
    const std::string file = find_font_file(text_family, text_style);
    if (file.empty()) {
        return false;
    }
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        return false;
    }
    TTF_Font* face = TTF_OpenFont(file.c_str(), text_point_size);
    if (face == nullptr) {
        return false;
    }
    TTF_SetFontHinting(face, TTF_HINTING_NORMAL);
    const int ascent = TTF_FontAscent(face);
    for (int code = 0; code < glyph_count; ++code) {
        font.glyphs[static_cast<std::size_t>(code)] =
            render_glyph(face, static_cast<std::uint16_t>(code), ascent);
    }
    TTF_CloseFont(face);
    return true;
}

// Next Latin-1 code point of a UTF-8 text; anything beyond Latin-1 or malformed becomes '?'.
int next_code(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    int code = lead & (0x3F >> extra);
    for (; extra > 0 && at < text.size(); --extra) {
        const auto next = static_cast<unsigned char>(text[at]);
        if ((next & 0xC0) != 0x80) {
            return '?';
        }
        code = (code << 6) | (next & 0x3F);
        ++at;
    }
    return (extra == 0 && code < glyph_count) ? code : '?';
}

std::uint32_t blend(std::uint32_t under, std::uint32_t over, std::uint32_t alpha) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t u = (under >> shift) & 0xFF;
        const std::uint32_t o = (over >> shift) & 0xFF;
        out |= ((u * (255 - alpha) + o * alpha + 127) / 255) << shift;
    }
    return out;
}

} // namespace

bool text_font_ready() {
    if (!font.tried) {
        font.tried = true;
        font.ready = open_font();
    }
    return font.ready;
}

std::int32_t draw_text_on(page_view page, std::int32_t x, std::int32_t y, std::string_view utf8,
                          rgb colour) {
    const std::uint32_t ink =
        (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | std::uint32_t{colour.b};
    std::int64_t pen = x;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const glyph& g = font.glyphs[static_cast<std::size_t>(next_code(utf8, at))];
        const std::int64_t left = pen + g.left;
        const std::int64_t top = std::int64_t{y} + g.top;
        for (int row = 0; row < g.height; ++row) {
            const std::int64_t py = top + row;
            if (py < 0 || py >= page.height) {
                continue;
            }
            std::uint32_t* line = page.pixels + py * page.width;
            for (int col = 0; col < g.width; ++col) {
                const std::int64_t px = left + col;
                const std::uint32_t alpha =
                    g.coverage[static_cast<std::size_t>(row * g.width + col)];
                if (px >= 0 && px < page.width && alpha != 0) {
                    line[px] = blend(line[px], ink, alpha);
                }
            }
        }
        pen += g.advance;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(pen, INT32_MIN, INT32_MAX));
}

void release_text_font() {
    font = text_font{};
    if (TTF_WasInit() != 0) {
        TTF_Quit();
    }
}

} // namespace kelmo
