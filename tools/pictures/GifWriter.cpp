/*
 * Turns an ARGB image into a single-frame 8-bit GIF through giflib. Pixels are blended onto the
 * matte or marked transparent, the distinct results are counted and used as the palette directly
 * or reduced by medianCut, and index 0 of the colour map is kept for transparency when any pixel
 * needs it. Each pixel then maps to a palette index, exact colours by hash lookup and others by
 * nearest distance, memoised. The file is written in giflib's order of screen descriptor, optional
 * control extension, image descriptor, lines and close, and the first error met becomes the
 * returned text.
 */
#include "GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pictures {
namespace {

// rgb packs a colour as 0xRRGGBB and count is how many pixels have it; channel(0), (1) and (2)
// give red, green and blue.
struct ColourCount {
    uint32_t rgb;
    uint32_t count;
    int channel(int c) const { return (rgb >> (16 - 8 * c)) & 0xff; }
};

// Median cut over the distinct colours, weighted by pixel count.
std::vector<uint32_t> medianCut(std::vector<ColourCount> colours, size_t maxColours) {
    // Boxes are half-open ranges of colours; a split sorts one range in place and cuts it in two,
    // so the boxes never overlap and always cover the whole vector.
    struct Box {
        size_t begin, end;
    };
    std::vector<Box> boxes{{0, colours.size()}};
    // Returns the widest of the three channel ranges and sets bestChannel to it; on equal ranges
    // the earlier channel stays.
    auto spread = [&](const Box &b, int &bestChannel) {
        int best = -1;
        for (int c = 0; c < 3; ++c) {
            int lo = 255, hi = 0;
            for (size_t i = b.begin; i < b.end; ++i) {
                lo = std::min(lo, colours[i].channel(c));
                hi = std::max(hi, colours[i].channel(c));
            }
            if (hi - lo > best) {
                best = hi - lo;
                bestChannel = c;
            }
        }
        return best;
    };
    // Stops at maxColours boxes, or earlier once no box of two or more colours has a spread above
    // zero.
    while (boxes.size() < maxColours) {
        int bestBox = -1, bestSpread = 0, bestChannel = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].end - boxes[i].begin < 2) continue;
            int ch = 0;
            int s = spread(boxes[i], ch);
            if (s > bestSpread) {
                bestSpread = s;
                bestBox = int(i);
                bestChannel = ch;
            }
        }
        if (bestBox < 0) break;
        Box b = boxes[bestBox];
        std::sort(colours.begin() + b.begin, colours.begin() + b.end, [&](const ColourCount &x, const ColourCount &y) {
            return x.channel(bestChannel) < y.channel(bestChannel);
        });
        uint64_t total = 0;
        for (size_t i = b.begin; i < b.end; ++i) total += colours[i].count;
        uint64_t acc = 0;
        // mid is the first index where the running pixel count reaches half the box total, held
        // between begin + 1 and end - 1 so both halves keep a colour. Example: counts 1, 1, 8
        // total 10; the sum is still 2 when the loop reaches end - 1, so the halves are {1, 1} and
        // {8}.
        size_t mid = b.begin + 1;
        for (size_t i = b.begin; i < b.end - 1; ++i) {
            acc += colours[i].count;
            mid = i + 1;
            if (acc * 2 >= total) break;
        }
        boxes[bestBox] = {b.begin, mid};
        boxes.push_back({mid, b.end});
    }
    std::vector<uint32_t> palette;
    for (const Box &b : boxes) {
        uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (size_t i = b.begin; i < b.end; ++i) {
            for (int c = 0; c < 3; ++c) sum[c] += uint64_t(colours[i].channel(c)) * colours[i].count;
            n += colours[i].count;
        }
        if (n == 0) continue;
        // Each box becomes the pixel-weighted mean of its colours per channel, truncated by
        // integer division.
        palette.push_back(uint32_t(((sum[0] / n) << 16) | ((sum[1] / n) << 8) | (sum[2] / n)));
    }
    return palette;
}

// Weighted squared distance with weights 2, 4 and 3; the largest result, 9 × 255², fits easily in
// int.
int distance(uint32_t a, uint32_t b) {
    int dr = int((a >> 16) & 0xff) - int((b >> 16) & 0xff);
    int dg = int((a >> 8) & 0xff) - int((b >> 8) & 0xff);
    int db = int(a & 0xff) - int(b & 0xff);
    return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

}  // namespace

QString writeGif(const QImage &source, const QString &path, QColor matte, bool transparent) {
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width(), h = img.height();
    const int mr = matte.red(), mg = matte.green(), mb = matte.blue();

    // Composite onto the matte; -1 marks a transparent pixel.
    std::vector<int64_t> rgb(size_t(w) * h);
    bool anyTransparent = false;
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            QRgb p = line[x];
            int a = qAlpha(p);
            if (transparent && a < 128) {
                rgb[size_t(y) * w + x] = -1;
                anyTransparent = true;
                continue;
            }
            // Rounded blend: red 255 at alpha 128 over a black matte gives (32640 + 127) / 255 =
            // 128. With transparent false even alpha 0 is kept and comes out as the matte.
            int r = (qRed(p) * a + mr * (255 - a) + 127) / 255;
            int g = (qGreen(p) * a + mg * (255 - a) + 127) / 255;
            int b = (qBlue(p) * a + mb * (255 - a) + 127) / 255;
            rgb[size_t(y) * w + x] = (r << 16) | (g << 8) | b;
        }
    }

    std::unordered_map<uint32_t, uint32_t> counts;
    for (int64_t v : rgb)
        if (v >= 0) ++counts[uint32_t(v)];
    std::vector<ColourCount> colours;
    colours.reserve(counts.size());
    for (auto [c, n] : counts) colours.push_back({c, n});
    // Sorting fixes the order that unordered_map iteration leaves unspecified, so the same image
    // always gives the same palette.
    std::sort(colours.begin(), colours.end(), [](auto &a, auto &b) { return a.rgb < b.rgb; });

    // One slot fewer when index 0 is taken by the transparent colour.
    const size_t room = anyTransparent ? 255 : 256;
    std::vector<uint32_t> palette;
    if (colours.size() <= room) {
        for (auto &c : colours) palette.push_back(c.rgb);
    } else {
        palette = medianCut(colours, room);
    }
    // With no opaque pixel at all the matte becomes the only colour, so the map is never empty.
    if (palette.empty()) palette.push_back(uint32_t((mr << 16) | (mg << 8) | mb));

    const int offset = anyTransparent ? 1 : 0;
    int used = int(palette.size()) + offset;
    // GIF colour maps hold a power of two from 2 to 256 entries; 5 used entries give 8, the spare
    // ones black.
    int mapSize = 2;
    while (mapSize < used) mapSize *= 2;

    ColorMapObject *map = GifMakeMapObject(mapSize, nullptr);
    if (!map) return QStringLiteral("out of memory");
    for (int i = 0; i < mapSize; ++i) map->Colors[i] = {0, 0, 0};
    if (anyTransparent) map->Colors[0] = {GifByteType(mr), GifByteType(mg), GifByteType(mb)};
    for (size_t i = 0; i < palette.size(); ++i)
        map->Colors[i + offset] = {GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8),
                                   GifByteType(palette[i])};

    std::unordered_map<uint32_t, int> lookup;
    for (size_t i = 0; i < palette.size(); ++i) lookup.emplace(palette[i], int(i) + offset);
    auto indexOf = [&](uint32_t c) {
        auto it = lookup.find(c);
        if (it != lookup.end()) return it->second;
        int best = 0, bestD = INT32_MAX;
        for (size_t i = 0; i < palette.size(); ++i) {
            int d = distance(c, palette[i]);
            if (d < bestD) {
                bestD = d;
                best = int(i);
            }
        }
        lookup.emplace(c, best + offset);
        return best + offset;
    };

    int error = 0;
    // false means an existing file is overwritten rather than refused.
    GifFileType *gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (!gif) {
        GifFreeMapObject(map);
        return QStringLiteral("cannot create %1: %2").arg(path, QString::fromUtf8(GifErrorString(error)));
    }
    // Asks for GIF89, which the graphics control extension needs.
    EGifSetGifVersion(gif, true);
    QString result;
    // Keeps only the first error; later steps test result and are skipped once it is set.
    auto fail = [&](const char *what) {
        if (result.isEmpty())
            result = QStringLiteral("%1 failed for %2: %3")
                         .arg(QLatin1String(what), path, QString::fromUtf8(GifErrorString(gif->Error)));
    };
    if (EGifPutScreenDesc(gif, w, h, 8, 0, map) == GIF_ERROR) fail("screen");
    if (result.isEmpty() && anyTransparent) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        gcb.DelayTime = 0;
        gcb.TransparentColor = 0;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_ERROR) fail("extension");
    }
    if (result.isEmpty() && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_ERROR) fail("image");
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = 0; result.isEmpty() && y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int64_t v = rgb[size_t(y) * w + x];
            // Transparent pixels take index 0, the index the extension names as transparent.
            line[size_t(x)] = GifPixelType(v < 0 ? 0 : indexOf(uint32_t(v)));
        }
        if (EGifPutLine(gif, line.data(), w) == GIF_ERROR) fail("line");
    }
    // The file is closed even after a failure; a close error is reported only if nothing failed
    // earlier.
    if (EGifCloseFile(gif, &error) == GIF_ERROR && result.isEmpty())
        result = QStringLiteral("closing %1: %2").arg(path, QString::fromUtf8(GifErrorString(error)));
    GifFreeMapObject(map);
    return result;
}

}  // namespace pictures
