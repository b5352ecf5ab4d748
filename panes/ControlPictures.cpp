#include "panes/ControlPictures.h"

#include "log/ControlNames.h"

#include <QHash>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int GlyphWidth = 3;
constexpr int GlyphHeight = 5;
// Two letters and the space between them; two rows and the space between.
constexpr int PictureWidth = 2 * GlyphWidth + 1;
constexpr int PictureHeight = 2 * GlyphHeight + 1;
// Beyond this the cache is dropped and starts again: only a changed font
// or palette brings new keys.
constexpr qsizetype CacheLimit = 1024;

// Rows from the top, bit 2 the left pixel.
struct Glyph
{
    char letter;
    quint8 rows[GlyphHeight];
};

const Glyph Glyphs[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}},
    {'N', {6, 5, 5, 5, 5}}, {'O', {7, 5, 5, 5, 7}}, {'Q', {7, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'1', {2, 6, 2, 2, 7}}, {'2', {6, 1, 2, 4, 7}},
    {'3', {6, 1, 2, 1, 6}}, {'4', {5, 5, 7, 1, 1}},
};

const Glyph* glyphFor(char letter)
{
    for (const Glyph& glyph : Glyphs)
        if (glyph.letter == letter) return &glyph;
    return nullptr;
}

struct Key
{
    unsigned char byte;
    int width; // device pixels
    int height;
    QRgb ink;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0)
{
    return qHashMulti(seed, key.byte, key.width, key.height, key.ink);
}

// One letter, each font pixel wide device pixels across, its rows sharing
// tall device pixels down, at (x, y).
void drawGlyph(QPainter& painter, const Glyph& glyph, int x, int y, int wide, int tall)
{
    for (int row = 0; row < GlyphHeight; ++row) {
        const int top = y + row * tall / GlyphHeight;
        const int bottom = y + (row + 1) * tall / GlyphHeight;
        for (int column = 0; column < GlyphWidth; ++column)
            if (glyph.rows[row] & (4 >> column))
                painter.fillRect(x + column * wide, top, wide, bottom - top, painter.brush());
    }
}

// A two-letter name in one row of letters as tall as the cell allows; a
// longer one with its first two letters above and the rest below. Each row
// is centred, with a font pixel's room above and below the picture.
QImage render(unsigned char byte, int width, int height, const QColor& ink)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int scale = std::max(1, std::min(width / PictureWidth, height / PictureHeight));
    const int gap = width >= PictureWidth * scale ? scale : 0;
    const QLatin1StringView name = controlName(byte);
    const bool oneRow = name.size() <= 2;
    const QLatin1StringView rows[2] = {name.first(std::min<qsizetype>(2, name.size())),
                                       name.sliced(std::min<qsizetype>(2, name.size()))};
    const int tall = std::max(GlyphHeight, oneRow ? height - 2 * scale : (height - 2 * scale) / 2);
    const int picture = oneRow ? tall : 2 * tall + scale;
    const int top = std::max(0, (height - picture) / 2);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (int r = 0; r < (oneRow ? 1 : 2); ++r) {
        const auto count = int(rows[r].size());
        const int rowWidth = count * GlyphWidth * scale + std::max(0, count - 1) * gap;
        int x = std::max(0, (width - rowWidth + 1) / 2);
        const int y = top + r * (tall + scale);
        for (char letter : rows[r]) {
            if (const Glyph* glyph = glyphFor(letter))
                drawGlyph(painter, *glyph, x, y, scale, tall);
            x += GlyphWidth * scale + gap;
        }
    }
    return image;
}

} // namespace

QPixmap controlPicture(unsigned char byte, QSize cell, qreal pixelRatio, const QColor& ink)
{
    static QHash<Key, QPixmap> tiles;
    const Key key{byte, int(std::lround(cell.width() * pixelRatio)),
                  int(std::lround(cell.height() * pixelRatio)), ink.rgba()};
    const auto found = tiles.constFind(key);
    if (found != tiles.cend()) return found.value();
    if (tiles.size() >= CacheLimit) tiles.clear();
    QPixmap tile =
        QPixmap::fromImage(render(byte, std::max(1, key.width), std::max(1, key.height), ink));
    tile.setDevicePixelRatio(pixelRatio);
    return tiles.insert(key, tile).value();
}
