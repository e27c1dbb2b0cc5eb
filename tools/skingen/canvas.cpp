/*
 * Paints pictures made of palette indices: rectangles, pasted pictures, letter-grid pixel art,
 * bevelled plates and anti-aliased text. Painting ends in canvas::set, which clips, so shapes may
 * hang over an edge, while canvas::at expects coordinates that are already inside. The typesetter
 * looks up its two font files when constructed, opens each face and size on first use and keeps it
 * open until it is destroyed. Its ready() must be true before text is measured or drawn, since
 * font() asserts that the file opened.
 */
#include "tools/skingen/canvas.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

namespace kelmo::skingen {

namespace {

// The file of an installed font of exactly this family and style, or "" when there is none.
// Asking by family keeps other installed fonts from changing the pictures.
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
    // Fontconfig expects both substitutions before a match: the first applies the configuration's
    // rules, the second fills in what the pattern leaves open.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    if (match != nullptr) {
        // fontconfig always answers with some font; only the asked family is good enough.
        FcChar8* matched_family = nullptr;
        FcChar8* matched_style = nullptr;
        FcChar8* path = nullptr;
        // Only the first family and style names of the match are compared, and exactly, so DejaVu
        // Sans Mono does not pass for DejaVu Sans.
        if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
            FcPatternGetString(match, FC_STYLE, 0, &matched_style) == FcResultMatch &&
            FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
            std::strcmp(reinterpret_cast<const char*>(matched_family), family) == 0 &&
            std::strcmp(reinterpret_cast<const char*>(matched_style), style) == 0) {
            // The three strings point into match, so the path is copied before the pattern is
            // destroyed.
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

} // namespace

canvas::canvas(int w, int h, std::uint8_t fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {
}

// Rows lie one after the other: at width 10, the pixel (3, 2) is element 23. There is no range
// check here, so callers test inside() or loop within the picture's size.
std::uint8_t canvas::at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
}

// Pixels outside are dropped silently, which the other painting functions rely on for clipping.
void canvas::set(int x, int y, std::uint8_t index) {
    if (inside(x, y)) {
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)] = index;
    }
}

// The loop bounds are clipped first, so x = -2 with w = 5 paints columns 0 to 2. A width or height
// of zero or less paints nothing.
void canvas::fill_rect(int x, int y, int w, int h, std::uint8_t index) {
    for (int row = std::max(y, 0); row < std::min(y + h, height); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + w, width); ++column) {
            set(column, row, index);
        }
    }
}

void canvas::paste(const canvas& other, int x, int y, bool keyed) {
    for (int row = 0; row < other.height; ++row) {
        for (int column = 0; column < other.width; ++column) {
            const std::uint8_t index = other.at(column, row);
            if (!keyed || index != key_index) {
                set(x + column, y + row, index);
            }
        }
    }
}

// The result is w x h even where the area leaves the picture; pixels with no source keep the key
// colour. A crop from x = -1 therefore starts with a key column.
canvas canvas::crop(int x, int y, int w, int h) const {
    canvas part(w, h, key_index);
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            if (inside(x + column, y + row)) {
                part.set(column, row, at(x + column, y + row));
            }
        }
    }
    return part;
}

std::uint8_t ink(char letter) {
    const std::uint8_t index = index_of(letter);
    // The release form of the assertion also works in builds that drop SDL_assert, so index 255 is
    // never handed on as a colour.
    SDL_assert_release(index != 255);
    return index;
}

// Each letter becomes a scale x scale square: at x = 10, y = 20 and scale 3, the letter in column
// 2 of row 1 fills the square from (16, 23). Rows may differ in length, as each is walked to its
// own end.
void stamp(canvas& target, std::span<const std::string_view> rows, int x, int y, int scale) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            const char letter = rows[row][column];
            if (letter == '.') {
                continue;
            }
            target.fill_rect(x + static_cast<int>(column) * scale,
                             y + static_cast<int>(row) * scale, scale, scale, ink(letter));
        }
    }
}

// The grid needs at least one row, and the first one sets the width. Later rows that are longer
// are clipped, and shorter ones leave key pixels at their end.
canvas from_grid(std::span<const std::string_view> rows, int scale) {
    const int columns = static_cast<int>(rows.front().size());
    canvas picture(columns * scale, static_cast<int>(rows.size()) * scale, key_index);
    stamp(picture, rows, 0, 0, scale);
    return picture;
}

// Four nested fills, each covering part of the one before, so their order makes the bevel. With x
// = 0, w = 10 and cell = 1, the outline keeps columns 0 and 9, light keeps column 1, the face
// covers 2 to 7 and shade is left in column 8.
void plate(canvas& target, int x, int y, int w, int h, plate_colours colours, int cell) {
    target.fill_rect(x, y, w, h, ink(colours.outline));
    target.fill_rect(x + cell, y + cell, w - 2 * cell, h - 2 * cell, ink(colours.shade));
    target.fill_rect(x + cell, y + cell, w - 3 * cell, h - 3 * cell, ink(colours.light));
    target.fill_rect(x + 2 * cell, y + 2 * cell, w - 4 * cell, h - 4 * cell, ink(colours.face));
}

typesetter::typesetter() {
    bold_file_ = find_font_file("DejaVu Sans", "Bold");
    book_file_ = find_font_file("DejaVu Sans", "Book");
    // SDL_ttf is started only if nobody has done so yet, and only when both font files were found.
    ready_ = !bold_file_.empty() && !book_file_.empty() && (TTF_WasInit() != 0 || TTF_Init() == 0);
}

// Fonts must be closed while SDL_ttf is still running, so the typesetter has to go before any
// TTF_Quit.
typesetter::~typesetter() {
    for (const opened& each : fonts_) {
        TTF_CloseFont(static_cast<TTF_Font*>(each.font));
    }
}

// Returns the open font for this face and size, loading it on the first request. The typesetter
// keeps ownership, so callers must not close it. Hinting is set once at loading, so measuring,
// drawing and glyph() all see the same shapes.
void* typesetter::font(face f, int size) {
    for (const opened& each : fonts_) {
        if (each.style == f && each.size == size) {
            return each.font;
        }
    }
    const std::string& file = f == face::bold ? bold_file_ : book_file_;
    TTF_Font* loaded = TTF_OpenFont(file.c_str(), size);
    SDL_assert_release(loaded != nullptr);
    TTF_SetFontHinting(loaded, TTF_HINTING_NORMAL);
    fonts_.push_back({f, size, loaded});
    return loaded;
}

int typesetter::width(face f, int size, std::string_view text) {
    int w = 0;
    int h = 0;
    // A string_view need not end in a zero byte, which SDL_ttf's C strings require.
    const std::string copy(text);
    TTF_SizeUTF8(static_cast<TTF_Font*>(font(f, size)), copy.c_str(), &w, &h);
    return w;
}

int typesetter::line_height(face f, int size) {
    return TTF_FontLineSkip(static_cast<TTF_Font*>(font(f, size)));
}

// Tries one size after the other downwards. It stops at 8 even if the text is still wider than
// max_width, and a wanted size of 8 or less comes back unchanged.
int typesetter::fitting_size(face f, int wanted, std::string_view text, int max_width) {
    int size = wanted;
    while (size > 8 && width(f, size, text) > max_width) {
        --size;
    }
    return size;
}

namespace {

// The squared distance is enough, as the results are only compared with each other. Its maximum, 3
// * 255 * 255 = 195075, fits an int easily.
int distance(rgb a, rgb b) {
    const int dr = a.r - b.r;
    const int dg = a.g - b.g;
    const int db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// Adding 127 rounds to the nearest value. Alpha 0 gives exactly under and 255 exactly over; 200
// over 0 at alpha 128 gives 25727 / 255 = 100.
std::uint8_t mix(std::uint8_t under, std::uint8_t over, int alpha) {
    return static_cast<std::uint8_t>((under * (255 - alpha) + over * alpha + 127) / 255);
}

} // namespace

void typesetter::draw(canvas& target, int x, int y, face f, int size, std::string_view text,
                      text_ink ink_style) {
    // SDL_ttf treats text without width as an error, which would trip the assertion on the
    // rendered surface.
    if (text.empty()) {
        return;
    }
    const std::string copy(text);
    // The white is never used: only the alpha channel is read below, as coverage, and the ink
    // colour is mixed in per pixel.
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(static_cast<TTF_Font*>(font(f, size)),
                                                   copy.c_str(), SDL_Color{255, 255, 255, 255});
    SDL_assert_release(rendered != nullptr);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    SDL_assert_release(argb != nullptr);
    std::vector<std::uint8_t> candidates;
    for (const char letter : ink_style.edge_ramp) {
        candidates.push_back(ink(letter));
    }
    const std::uint8_t ink_index = ink(ink_style.colour);
    candidates.push_back(ink_index);
    const rgb ink_colour = palette[ink_index].colour;
    for (int row = 0; row < argb->h; ++row) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + row * argb->pitch);
        for (int column = 0; column < argb->w; ++column) {
            const int alpha = static_cast<int>(line[column] >> 24);
            const int px = x + column;
            const int py = y + row;
            // The inside test must come before target.at, which does not check its coordinates.
            if (alpha == 0 || !target.inside(px, py)) {
                continue;
            }
            const std::uint8_t under = target.at(px, py);
            const rgb back = palette[under].colour;
            const rgb blended{mix(back.r, ink_colour.r, alpha), mix(back.g, ink_colour.g, alpha),
                              mix(back.b, ink_colour.b, alpha)};
            // The background pixel is the starting choice, and a candidate must be strictly nearer
            // to replace it. Ties therefore go to the background first, then to the earlier ramp
            // colour, and to the ink last. At alpha 255 the blend is the ink colour itself, at
            // distance 0.
            std::uint8_t best = under;
            int best_distance = distance(blended, back);
            for (const std::uint8_t candidate : candidates) {
                const int d = distance(blended, palette[candidate].colour);
                if (d < best_distance) {
                    best = candidate;
                    best_distance = d;
                }
            }
            target.set(px, py, best);
        }
    }
    SDL_FreeSurface(argb);
}

void typesetter::draw_centred(canvas& target, int centre_x, int y, face f, int size,
                              std::string_view text, text_ink ink_style) {
    draw(target, centre_x - width(f, size, text) / 2, y, f, size, text, ink_style);
}

// Fills each line greedily with as many words as fit. A single word wider than max_width is not
// split but gets a line to itself, so a line can exceed the limit. Empty text gives no lines.
std::vector<std::string> typesetter::wrap(face f, int size, std::string_view text, int max_width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string word(text.substr(at, end - at));
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && width(f, size, longer) > max_width) {
            lines.push_back(line);
            line = word;
        } else {
            line = longer;
        }
        // Steps over the blank. After the last word this lands beyond the end of the text, which
        // ends the loop.
        at = end + 1;
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// Unlike draw, this keeps the raw coverage instead of snapping it to palette colours. Of the
// metrics only the advance is kept.
rendered_glyph typesetter::glyph(face f, int size, std::uint16_t code) {
    auto* loaded = static_cast<TTF_Font*>(font(f, size));
    rendered_glyph result;
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    // The call may stand inside the assertion because the release form is evaluated in release
    // builds too; with SDL_assert the advance could stay 0.
    SDL_assert_release(
        TTF_GlyphMetrics(loaded, code, &min_x, &max_x, &min_y, &max_y, &result.advance) == 0);
    SDL_Surface* rendered = TTF_RenderGlyph_Blended(loaded, code, SDL_Color{255, 255, 255, 255});
    SDL_assert_release(rendered != nullptr);
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    SDL_assert_release(argb != nullptr);
    result.width = argb->w;
    result.height = argb->h;
    for (int row = 0; row < argb->h; ++row) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(argb->pixels) + row * argb->pitch);
        for (int column = 0; column < argb->w; ++column) {
            // Appending row by row drops the surface's pitch padding, so coverage holds exactly
            // width * height values.
            result.coverage.push_back(static_cast<std::uint8_t>(line[column] >> 24));
        }
    }
    SDL_FreeSurface(argb);
    return result;
}

} // namespace kelmo::skingen
