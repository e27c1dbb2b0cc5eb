/*
 * Draws and measures UTF-8 text with one installed font, whose 256 Latin-1 glyphs are rendered to
 * coverage masks once and kept in a single shared object. text_font_ready fills that object and
 * has to come first, since draw_text_on and measure_text read it without loading anything and find
 * only empty glyphs before. Both walk the text the same way, decoding a code point and moving a
 * pen by the glyph's advance, so a measured box fits what is drawn. Pixels reach the page through
 * blend_coverage, which clips them. release_text_font empties the object again, after which the
 * font can be loaded anew.
 */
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
    // A configuration of our own, destroyed below: fontconfig's shared default one is never
    // given back, which the leak checker of the sanitizer build reports at every exit.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        return file;
    }
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        FcConfigDestroy(config);
        return file;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
    // FcFontMatch expects both substitutions to have run on the pattern: the first applies the
    // configuration's rules, the second fills in the properties that are still unset.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match != nullptr) {
        // fontconfig always answers with some font; only the asked family is good enough.
        FcChar8* matched_family = nullptr;
        FcChar8* matched_style = nullptr;
        FcChar8* path = nullptr;
        // Index 0 reads only the first family and style name the match lists. The result checks
        // come before strcmp, so it never sees a null name, and the comparison is exact: "dejavu
        // sans" does not pass for "DejaVu Sans".
        if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
            FcPatternGetString(match, FC_STYLE, 0, &matched_style) == FcResultMatch &&
            FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(matched_family), family) == 0 &&
            std::strcmp(reinterpret_cast<const char*>(matched_style), style) == 0) {
            // The string belongs to the match, so it is copied before the match is destroyed.
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

namespace {

constexpr const char* text_family = "DejaVu Sans";
constexpr const char* text_style = "Bold";
constexpr int text_point_size = 14;

// Latin-1 is all the game writes; glyphs outside it are drawn as "?".
constexpr int glyph_count = 256;

// A default glyph has no ink and no advance: it draws nothing and leaves the pen where it is.
// render_glyph relies on this when it fails.
struct glyph {
    int left = 0;    // pen to first column
    int top = 0;     // line top to first row
    int advance = 0; // pen movement
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width * height, 0 to 255
};

// `tried` tells a font that was never asked for from one that failed to load; `ready` alone could
// not.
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
    // Set before rendering, so a glyph that cannot be rendered still keeps its space in the line.
    result.advance = advance;
    // The colour does not matter, as only the alpha channel is kept.
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = TTF_RenderGlyph_Blended(face, code, white);
    if (rendered == nullptr) {
        return result;
    }
    // The conversion puts alpha in the top byte whatever format the rendered surface has, which
    // the shifts by 24 below depend on.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (argb == nullptr) {
        return result;
    }
    // The rendered cell spans the font's whole line height with the pen at x 0; keep only the
    // rows and columns that carry ink.
    int first_row = argb->h, last_row = -1, first_col = argb->w, last_col = -1;
    for (int row = 0; row < argb->h; ++row) {
        // The pitch counts bytes and may be more than four times the width, so rows are found
        // through a byte pointer.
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
    // last_row is still -1 when no pixel has ink, as for a space; such a glyph keeps its advance
    // and a width and height of 0.
    if (last_row >= 0) {
        result.left = first_col;
        result.top = first_row;
        result.width = last_col - first_col + 1;
        result.height = last_row - first_row + 1;
        // Ink in columns 1 to 8 and rows 3 to 13 gives left 1, top 3, width 8 and height 11, so 88
        // bytes without padding between rows.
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
    // Initialising only when the count is 0 lets a single TTF_Quit in release_text_font undo it.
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
        // The array index is the Latin-1 code, which is also the Unicode code point the renderer
        // is asked for.
        font.glyphs[static_cast<std::size_t>(code)] =
            render_glyph(face, static_cast<std::uint16_t>(code), ascent);
    }
    // The glyphs hold their own copies of the coverage, so the face is not needed any more.
    TTF_CloseFont(face);
    return true;
}

// Next Latin-1 code point of a UTF-8 text; anything beyond Latin-1 or malformed becomes '?'.
int next_code(std::string_view text, std::size_t& at) {
    // At least one byte is taken per call, so the callers' loops end; `at` must be inside the text
    // on entry.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    // The number of continuation bytes the lead byte announces. "ä" is C3 A4: extra is 1, C3 & 1F
    // leaves 3, and 3 << 6 | 24 (hex) makes 228, or E4.
    int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    int code = lead & (0x3F >> extra);
    for (; extra > 0 && at < text.size(); --extra) {
        const auto next = static_cast<unsigned char>(text[at]);
        if ((next & 0xC0) != 0x80) {
            // The byte that did not fit is left unread and starts the next code point: C3 followed
            // by "A" gives "?" and then "A".
            return '?';
        }
        code = (code << 6) | (next & 0x3F);
        ++at;
    }
    // extra is above 0 here when the text ended inside a sequence. A euro sign, E2 82 AC, is read
    // whole and gives a single "?".
    return (extra == 0 && code < glyph_count) ? code : '?';
}

// The three channels of a pixel spread into 16-bit lanes, so that one multiplication blends all
// three: no lane of a blend ever exceeds 255 * 255 + 255 + 127, so none carries into the next.
constexpr std::uint64_t spread(std::uint32_t pixel) {
    // 0x123456 becomes 0x001200340056, and a pixel's top byte is dropped.
    return (std::uint64_t{pixel} & 0xFF) | ((std::uint64_t{pixel} & 0xFF00) << 8) |
           ((std::uint64_t{pixel} & 0xFF0000) << 16);
}

constexpr std::uint32_t gather(std::uint64_t lanes) {
    return static_cast<std::uint32_t>((lanes & 0xFF) | ((lanes >> 8) & 0xFF00) |
                                      ((lanes >> 16) & 0xFF0000));
}

// Per channel (under * (255 - alpha) + over * alpha + 127) / 255, rounded down; the division is
// (v + 1 + (v >> 8)) >> 8, which is exact for every v a blend can produce.
std::uint32_t blend(std::uint32_t under, std::uint64_t over_lanes, std::uint32_t alpha) {
    // Shifting v right by 8 moves the low byte of one lane into the top of the lane below; the
    // mask removes it.
    constexpr std::uint64_t low_bytes = 0x00FF00FF00FFull;
    // The 127 added in each lane makes the division round to nearest. With 200 under, 100 over and
    // alpha 51, v is 40800 + 5100 + 127 = 46027; v >> 8 is 179, and (46027 + 1 + 179) >> 8 gives
    // 180.
    const std::uint64_t v = spread(under) * (255 - alpha) + over_lanes * alpha + 0x007F007F007Full;
    return gather(((v + 0x000100010001ull + ((v >> 8) & low_bytes)) >> 8) & low_bytes);
}

} // namespace

bool text_font_ready() {
    if (!font.tried) {
        // Set before the attempt, so a failure is remembered and the font search is not repeated
        // on each call.
        font.tried = true;
        font.ready = open_font();
    }
    return font.ready;
}

void blend_coverage(page_view page, std::int64_t left, std::int64_t top, coverage_mask mask,
                    rgb colour) {
    const std::uint32_t ink =
        (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | std::uint32_t{colour.b};
    const std::uint64_t ink_lanes = spread(ink);
    // The mask's part on the page, in mask coordinates.
    const std::int64_t col_begin = std::max<std::int64_t>(0, -left);
    // A mask 10 wide placed at left -3 on a wide page has columns 3 to 9 drawn, from page column 0
    // on. When the mask lies wholly outside, the end is not above the beginning and nothing is
    // drawn.
    const std::int64_t col_end = std::min<std::int64_t>(mask.width, page.width - left);
    const std::int64_t row_begin = std::max<std::int64_t>(0, -top);
    const std::int64_t row_end = std::min<std::int64_t>(mask.height, page.height - top);
    // The column test belongs to the loop condition so that no row pointer is formed for an empty
    // range of columns.
    for (std::int64_t row = row_begin; row < row_end && col_begin < col_end; ++row) {
        const std::uint8_t* cover = mask.coverage + row * mask.width + col_begin;
        std::uint32_t* to = page.pixels + (top + row) * page.width + (left + col_begin);
        for (std::int64_t col = 0; col < col_end - col_begin; ++col) {
            const std::uint32_t alpha = cover[col];
            // Full coverage stores the ink and zero leaves the pixel untouched, so only partly
            // covered pixels pay for a blend.
            if (alpha == 255) {
                to[col] = ink;
            } else if (alpha != 0) {
                to[col] = blend(to[col], ink_lanes, alpha);
            }
        }
    }
}

std::int32_t draw_text_on(page_view page, std::int32_t x, std::int32_t y, std::string_view utf8,
                          rgb colour) {
    // The pen is 64 bits wide, so a long text or a far-off x cannot overflow it; it is clamped
    // only for the return value.
    std::int64_t pen = x;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const glyph& g = font.glyphs[static_cast<std::size_t>(next_code(utf8, at))];
        blend_coverage(page, pen + g.left, std::int64_t{y} + g.top,
                       {g.coverage.data(), g.width, g.height}, colour);
        pen += g.advance;
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(pen, INT32_MIN, INT32_MAX));
}

text_box measure_text(std::int32_t x, std::int32_t y, std::string_view utf8) {
    // The box starts inside out, so the first inked glyph sets all four sides. With the pen at
    // 100, a glyph with left 1 and width 8 gives 101 to 109.
    text_box box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    std::int64_t pen = x;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const glyph& g = font.glyphs[static_cast<std::size_t>(next_code(utf8, at))];
        if (g.width > 0 && g.height > 0) {
            box.left = std::min(box.left, pen + g.left);
            box.right = std::max(box.right, pen + g.left + g.width);
            box.top = std::min(box.top, std::int64_t{y} + g.top);
            box.bottom = std::max(box.bottom, std::int64_t{y} + g.top + g.height);
        }
        pen += g.advance;
    }
    // Without any ink the box is still inside out, and an empty one at 0 is returned instead.
    return box.left < box.right ? box : text_box{};
}

void release_text_font() {
    // This also clears `tried`, so the next text_font_ready searches and renders again.
    font = text_font{};
    if (TTF_WasInit() != 0) {
        TTF_Quit();
    }
}

} // namespace kelmo
