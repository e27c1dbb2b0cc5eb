// A picture as palette indices, with the few ways the skins are painted.
#pragma once

#include "tools/skingen/palette.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::skingen {

struct canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // palette indices, top row first

    canvas() = default;
    canvas(int w, int h, std::uint8_t fill);

    [[nodiscard]] bool inside(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height;
    }
    [[nodiscard]] std::uint8_t at(int x, int y) const;
    void set(int x, int y, std::uint8_t index);
    void fill_rect(int x, int y, int w, int h, std::uint8_t index);
    // Copies another picture in; its key pixels are left out when keyed is true.
    void paste(const canvas& other, int x, int y, bool keyed);
    [[nodiscard]] canvas crop(int x, int y, int w, int h) const;
};

std::uint8_t ink(char letter);

// Pixel art: one string per row, one palette letter per cell, each cell scale x scale
// pixels. '.' cells are left as they are, so a sprite can be stamped onto a scene.
void stamp(canvas& target, std::span<const std::string_view> rows, int x, int y, int scale);
canvas from_grid(std::span<const std::string_view> rows, int scale);

// A framed plate in the game's one bevel style: outline, lit top-left edge, shaded
// bottom-right edge, all in whole art cells.
struct plate_colours {
    char outline;
    char light;
    char face;
    char shade;
};
void plate(canvas& target, int x, int y, int w, int h, plate_colours colours, int cell);

enum class face { bold, book };

// One character as SDL_ttf renders it alone: the pen at column 0, the line top at row 0.
struct rendered_glyph {
    int advance = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage; // width * height, 0 to 255
};

struct text_ink {
    char colour;
    std::string_view edge_ramp; // colours between the background and the ink, light to dark
};

class typesetter {
  public:
    typesetter();
    ~typesetter();
    typesetter(const typesetter&) = delete;
    typesetter& operator=(const typesetter&) = delete;

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] int width(face f, int size, std::string_view text);
    [[nodiscard]] int line_height(face f, int size);
    // The largest size not above wanted at which text fits into max_width.
    [[nodiscard]] int fitting_size(face f, int wanted, std::string_view text, int max_width);
    // Anti-aliased text whose edge pixels are snapped to the nearest of the background
    // pixel, the edge ramp and the ink, so every pixel stays a palette colour.
    void draw(canvas& target, int x, int y, face f, int size, std::string_view text, text_ink ink);
    void draw_centred(canvas& target, int centre_x, int y, face f, int size, std::string_view text,
                      text_ink ink);
    // Breaks text into lines no wider than max_width, at blanks.
    [[nodiscard]] std::vector<std::string> wrap(face f, int size, std::string_view text,
                                                int max_width);
    [[nodiscard]] rendered_glyph glyph(face f, int size, std::uint16_t code);

  private:
    struct opened {
        face style;
        int size;
        void* font; // TTF_Font, kept out of this header
    };
    void* font(face f, int size);
    std::vector<opened> fonts_;
    std::string bold_file_;
    std::string book_file_;
    bool ready_ = false;
};

} // namespace kelmo::skingen
