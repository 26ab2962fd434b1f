// Runs the picture and sound generators into a temporary folder and checks what they
// wrote with readers of their own: giflib's DGifSlurp and QImage for the pictures, a
// plain RIFF parser for the sounds.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

// Gives the whole test binary one QGuiApplication on the offscreen platform, created only when no
// application exists yet, so QImage can decode pictures without a display.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because Qt keeps referring to argc and argv for as long as the application lives;
        // locals would dangle once SetUp returned.
        static int argc = 1;
        static char name[] = "test_tools_pictures";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
    }
    // The application goes before the program's static objects do.
    void TearDown() override { app.reset(); }
    std::unique_ptr<QGuiApplication> app;
};
// Registering during static initialisation puts the environment in place before any test runs;
// GoogleTest owns the object and deletes it.
const auto *const kQtEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct Entry {
    QString family, kind;
    int width, height;
};

// Reads a catalogue as "family kind width height" lines, skipping blank lines and lines starting
// with '#'. Lines with fewer than four fields are dropped without a word, and an unreadable file
// gives an empty list, which the panel test's size check then reports.
std::vector<Entry> readCatalogue(const QString &file) {
    std::vector<Entry> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QStringList p = line.split(' ', Qt::SkipEmptyParts);
        if (p.size() >= 4) out.push_back({p[0], p[1], p[2].toInt(), p[3].toInt()});
    }
    return out;
}

// Every name of a followed by every name of b, in a's order: {"0","1","2"} with {"0B","1B","2B"}
// gives the nine names "00B" to "22B".
QStringList cross(const QStringList &a, const QStringList &b) {
    QStringList out;
    for (const QString &x : a)
        for (const QString &y : b) out << x + y;
    return out;
}

// What the panel and the desk can ask for, per kind: stored states, transient pictures
// and blink halves.
const std::map<QString, QStringList> kPanelStates = {
    {"cdb", QStringList{"L", "O", "B", "nB", "rB"} + cross({"0", "1", "2"}, {"0B", "1B", "2B"})},
    {"sgn1", {"R",    "Rav", "Ravv",  "V",     "G",      "Gx",     "RG",    "GV",  "(GV)x", "GxVx", "RGG",
              "RGV",  "RGx", "Ravvx", "RavvB", "RavvBx", "R(GV)x", "RGxVx", "RV",  "RV-",   "RV=",  "RGx-",
              "RGx=", "RG=", "-",     "--",    "R-",     "G-",     "-V",    "R-V", "RG-"}},
    {"sgnctl", {"on"}},
    {"sgnbasso", {"On", "Off"}},
    {"PL", {"A", "C", "AC"}},
    {"sgnPL", {"On", "Off"}},
    {"sc", {"R", "B", "N"}},
    {"IG", QStringList{"R", "B", "NULL"} + cross({"Rf", "Bf"}, {"sx", "dx", "su", "giu"})},
    {"AT", {"On", "Off"}},
    {"fs", {"On", "Off"}},
    {"Int", {"On", "Off"}},
    {"paletta", {""}},
};

const QStringList kPositions{"sx", "C", "dx"};
const std::map<QString, QStringList> kDeskStates = {
    {"P", {"00", "01", "10", "11"}},
    {"D", cross({"00", "10", "01"}, kPositions)},
    {"FD", cross({"00", "10", "01"}, kPositions)},
    {"PL", cross({"00", "10", "01"}, kPositions)},
    {"Tacc", {"1C", "0C", "0dx", "1dx"}},
    {"Te", {"0C", "1C", "0sx", "1sx"}},
    {"TlTm", {"0C", "1C", "0dx", "1dx", "0sx", "X"}},
    {"TbS", {"sx", "C", "dx"}},
    {"TlD", {"1C", "0C", "0sx", "1sx"}},
    {"Tz", {"1C", "0C", "0sx", "1sx"}},
    {"TcPL", {"0C", "1C", "0sx"}},
    {"TcD", {"0C", "1C", "0sx"}},
    {"TbD", {"0C", "1C", "0sx"}},
    {"TIll", {"1C", "0sx"}},
    {"TlB", {"0C", "1C", "0Csp", "1Csp", "0sx", "1sx"}},
    {"TmRCs", {"00C", "01dx"}},
    {"TBfs", {"00C", "01C", "00dx", "01dx"}},
    {"CsRC", {"00C", "10C", "00dx", "10dx"}},
    {"CsRCLfs", {"0", "1", "E"}},
    {"Tab", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
    {"bin", {""}},
};

// ok stays false unless giflib decoded at least one image; transparentIndex stays -1 when the
// first image has no graphics control block.
struct GifInfo {
    bool ok = false;
    int width = 0, height = 0, transparentIndex = -1;
    std::vector<uint8_t> pixels;
    std::vector<QRgb> palette;
};

// Decodes only the first image. The size comes from the logical screen, the raster from that
// image's own descriptor, and the palette from the image's local colour map, falling back to the
// global one.
GifInfo slurp(const QString &path) {
    GifInfo info;
    int err = 0;
    GifFileType *gif = DGifOpenFileName(QFile::encodeName(path).constData(), &err);
    if (!gif) return info;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        info.ok = true;
        info.width = gif->SWidth;
        info.height = gif->SHeight;
        const SavedImage &img = gif->SavedImages[0];
        info.pixels.assign(img.RasterBits, img.RasterBits + size_t(img.ImageDesc.Width) * img.ImageDesc.Height);
        const ColorMapObject *map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
        for (int i = 0; map && i < map->ColorCount; ++i)
            info.palette.push_back(qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
        GraphicsControlBlock gcb;
        if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) info.transparentIndex = gcb.TransparentColor;
    }
    // Reached whenever the open succeeded, whether or not the slurp did, so the handle is always
    // closed.
    DGifCloseFile(gif, &err);
    return info;
}

// Runs both generators once for the whole suite into one temporary folder. The exit codes are
// stored instead of asserted here, so each test checks the code it depends on: when a wait times
// out, the assertion ends SetUpTestSuite early and the code stays -1, which every dependent test
// then reports.
class Generated : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        QProcess p;
        p.start(PICTURES_EXE, {"--panel", dir->filePath("ImmaginiQL"), "--desk", dir->filePath("ImmaginiBanco"),
                               "--forms", dir->filePath("Moduli")});
        // waitForFinished returns false on a timeout and also when the program never started.
        ASSERT_TRUE(p.waitForFinished(120000));
        pictureExit = p.exitCode();
        QProcess s;
        s.start(SOUNDS_EXE, {dir->filePath("snd")});
        ASSERT_TRUE(s.waitForFinished(60000));
        soundExit = s.exitCode();
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static QString panel(const QString &f) { return dir->filePath("ImmaginiQL/" + f); }
    static QString desk(const QString &f) { return dir->filePath("ImmaginiBanco/" + f); }

    // The colour of one pixel in native units, or 0 when transparent.
    static QRgb pixel(const QString &file, int x, int y) {
        const GifInfo g = slurp(file);
        if (!g.ok) return 0;
        // Row-major index: (32, 8) in a 64-pixel-wide picture is 8 * 64 + 32 = 544.
        const int idx = g.pixels[size_t(y) * g.width + x];
        // 0 cannot be confused with opaque black, because qRgb sets the alpha to 0xff, so black is
        // 0xff000000.
        return idx == g.transparentIndex ? 0 : g.palette[size_t(idx)];
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline int pictureExit = -1;
    static inline int soundExit = -1;
};

// A file passes only if both giflib and QImage decode it at the same size. A failed ASSERT returns
// from this helper alone, so the calling loop goes on to the next picture.
void expectPicture(const QString &path, int w, int h) {
    SCOPED_TRACE(path.toStdString());
    const GifInfo g = slurp(path);
    ASSERT_TRUE(g.ok) << "giflib cannot read it";
    EXPECT_EQ(g.width, w);
    EXPECT_EQ(g.height, h);
    const QImage img(path);
    ASSERT_FALSE(img.isNull()) << "Qt cannot read it";
    EXPECT_EQ(img.size(), QSize(w, h));
}

TEST_F(Generated, EveryPanelFamilyHasEveryStateAtItsCatalogueSize) {
    ASSERT_EQ(pictureExit, 0);
    const auto families = readCatalogue(PICTURES_SOURCE_DIR "/catalogue.txt");
    ASSERT_GT(families.size(), 40u);
    for (const Entry &e : families) {
        QString kind = e.kind;
        // Two- and three-light signals draw from the same state list as sgn1.
        if (kind == "sgn2" || kind == "sgn3") kind = "sgn1";
        ASSERT_TRUE(kPanelStates.count(kind)) << e.family.toStdString() << " has an unknown kind";
        ASSERT_EQ(e.width % 8, 0) << e.family.toStdString();
        for (const QString &s : kPanelStates.at(kind)) expectPicture(panel(e.family + s + ".gif"), e.width, e.height);
    }
    // pictures asked for without a family, directly after the folder
    for (const char *f : {"fsOn.gif", "fsOff.gif", "IntOn.gif", "IntOff.gif"}) expectPicture(panel(f), 16, 16);
}

TEST_F(Generated, EveryDeskFamilyHasEveryStateAtItsCatalogueSize) {
    ASSERT_EQ(pictureExit, 0);
    // Desk catalogue sizes are 15 times the picture size: a width of 300 gives pictures 20 pixels
    // wide.
    const auto families = readCatalogue(PICTURES_SOURCE_DIR "/catalogue-banco.txt");
    std::set<QString> kinds;
    for (const Entry &e : families) {
        kinds.insert(e.kind);
        ASSERT_TRUE(kDeskStates.count(e.kind)) << e.family.toStdString() << " has an unknown kind";
        ASSERT_EQ(e.width % 15, 0);
        ASSERT_EQ(e.height % 15, 0);
        for (const QString &s : kDeskStates.at(e.kind))
            expectPicture(desk(e.family + s + ".gif"), e.width / 15, e.height / 15);
    }
    // Every desk kind except "bin" must appear at least once, so a catalogue that drops a whole
    // kind cannot pass just by having nothing to check.
    for (const char *k : {"P",    "D",   "FD",  "PL",   "Tacc", "Te",    "TlTm", "TbS",  "TlD",     "Tz",
                          "TcPL", "TcD", "TbD", "TIll", "TlB",  "TmRCs", "TBfs", "CsRC", "CsRCLfs", "Tab"})
        EXPECT_TRUE(kinds.count(k)) << "desk kind " << k << " missing from the catalogue";
}

TEST_F(Generated, FormsAndPaddleHaveTheirSizes) {
    ASSERT_EQ(pictureExit, 0);
    for (const char *f : {"M40DLBANBA.gif", "M40DLdbBA.gif", "M40DLdbBmBcaBTel.gif"})
        expectPicture(dir->filePath(QString("Moduli/") + f), 6930 / 15, 9000 / 15);
    expectPicture(panel("Paletta.gif"), 32, 32);
}

// The colours carry the meaning: grey free, red occupied, white locked; a locked switch
// shows the track through its position only; the box outside the track is transparent.
TEST_F(Generated, TrackColoursShowStateAndSwitchPosition) {
    ASSERT_EQ(pictureExit, 0);
    auto isWhite = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; };
    auto isRed = [](QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; };
    // The non-zero check keeps a transparent pixel from counting as grey; red and blue within 20
    // of each other rule out a tinted colour.
    auto isGrey = [](QRgb c) { return c != 0 && qRed(c) < 150 && qRed(c) > 50 && std::abs(qRed(c) - qBlue(c)) < 20; };

    EXPECT_TRUE(isGrey(pixel(panel("cdbO64L.gif"), 32, 8)));
    EXPECT_TRUE(isRed(pixel(panel("cdbO64O.gif"), 32, 8)));
    EXPECT_TRUE(isWhite(pixel(panel("cdbO64B.gif"), 32, 8)));
    // Row 1 lies above the track band, so the box there must be transparent; x 0 on the track row
    // checks that the track reaches the picture's edge.
    EXPECT_EQ(pixel(panel("cdbO64B.gif"), 32, 1), 0u);
    EXPECT_EQ(pixel(panel("cdbO64B.gif"), 0, 8), 0u) << "no gap at the insulated joint";

    // cdbDevDxGiu: normal leg along y = 8 right of the points, reverse leg towards (64,40)
    const QPoint normalLeg(56, 8), reverseLeg(56, 32);
    EXPECT_TRUE(isWhite(pixel(panel("cdbDevDxGiunB.gif"), normalLeg.x(), normalLeg.y())));
    EXPECT_FALSE(isWhite(pixel(panel("cdbDevDxGiunB.gif"), reverseLeg.x(), reverseLeg.y())));
    EXPECT_TRUE(isWhite(pixel(panel("cdbDevDxGiurB.gif"), reverseLeg.x(), reverseLeg.y())));
    EXPECT_FALSE(isWhite(pixel(panel("cdbDevDxGiurB.gif"), normalLeg.x(), normalLeg.y())));

    // two switches: "01B" runs from the upper-left to the lower-right over the diagonal
    EXPECT_TRUE(isWhite(pixel(panel("cdbDev2Giu01B.gif"), 32, 24)));
    EXPECT_TRUE(isWhite(pixel(panel("cdbDev2Giu01B.gif"), 58, 40)));
    EXPECT_FALSE(isWhite(pixel(panel("cdbDev2Giu01B.gif"), 58, 8)));
    EXPECT_FALSE(isWhite(pixel(panel("cdbDev2Giu00B.gif"), 32, 24)));

    // A route that enters (or leaves) a two-switch circuit from a track
    // circuit it does not lock (index 2: the approach to an entry signal)
    // runs straight through on the row of the end it does lock.
    struct Through {
        const char *file;
        int row;
    };
    // Each entry names the row the lit path must follow; 48 - row gives the other row, so 8 pairs
    // with 40 and 40 with 8.
    for (const Through t : {Through{"cdbDev2Su20B", 8}, Through{"cdbDev2Su21B", 40}, Through{"cdbDev2Su02B", 8},
                            Through{"cdbDev2Su12B", 40}, Through{"cdbDev2Giu20B", 8}, Through{"cdbDev2Giu12B", 40}}) {
        SCOPED_TRACE(t.file);
        const QString f = panel(QString(t.file) + ".gif");
        // Four points spread across the 64-pixel width, on both sides of the middle, show the path
        // runs the whole way along the row.
        for (int x : {6, 24, 40, 58}) EXPECT_TRUE(isWhite(pixel(f, x, t.row))) << "x " << x;
        EXPECT_FALSE(isWhite(pixel(f, 32, 24))) << "the diagonal stays dark";
        EXPECT_FALSE(isWhite(pixel(f, 32, 48 - t.row))) << "the other row stays dark";
    }
}

TEST_F(Generated, BlinkHalvesDifferFromTheLitAspect) {
    ASSERT_EQ(pictureExit, 0);
    // The blinking tick alternates these pairs; each pair must look different.
    const std::pair<const char *, const char *> pairs[] = {
        {"G", "-"}, {"RG", "R-"}, {"GV", "--"}, {"-V", "G-"}, {"R-V", "RG-"}};
    for (auto [lit, dark] : pairs) {
        const QImage a(panel(QString("sgn3dx") + lit + ".gif")), b(panel(QString("sgn3dx") + dark + ".gif"));
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
        // Both pictures are converted to the same format, so only differing pixels make them
        // unequal, not different stored formats.
        EXPECT_NE(a.convertToFormat(QImage::Format_ARGB32), b.convertToFormat(QImage::Format_ARGB32))
            << lit << " / " << dark;
    }
}

// A bad catalogue must be refused: the generator exits normally with a non-zero code rather than
// crashing or succeeding. "missing size" has only three fields.
TEST(GeneratorErrors, BadCatalogueIsRefused) {
    QTemporaryDir tmp;
    const struct {
        const char *name;
        const char *text;
    } cases[] = {
        {"missing size", "cdbO64 cdb 64\n"},
        {"unknown kind", "xyz99 nothing 16 16 a kind no one asks for\n"},
        {"empty", "# only a comment\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(tmp.filePath("cat.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        QProcess p;
        p.start(PICTURES_EXE, {"--panel", tmp.filePath("out"), "--catalogue", tmp.filePath("cat.txt")});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(p.exitCode(), 0);
    }
}

struct Wav {
    bool ok = false;
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

// Reads a little-endian RIFF/WAVE file chunk by chunk. The RIFF size must equal the file size
// minus 8, and a "data" chunk counts only after a "fmt " chunk; ok is set once such a data chunk
// is read.
Wav readWav(const QString &path) {
    Wav w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return w;
    const QByteArray d = f.readAll();
    if (d.size() < 12 || d.left(4) != "RIFF" || d.mid(8, 4) != "WAVE") return w;
    auto u16 = [&](int at) { return int(uint8_t(d[at])) | int(uint8_t(d[at + 1])) << 8; };
    auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
    if (u32(4) != uint32_t(d.size() - 8)) return w;
    int pos = 12;
    bool haveFmt = false;
    while (pos + 8 <= d.size()) {
        const QByteArray id = d.mid(pos, 4);
        const uint32_t len = u32(pos + 4);
        const int body = pos + 8;
        // A chunk whose stated length runs past the end of the file rejects the whole file.
        if (body + qint64(len) > d.size()) return w;
        if (id == "fmt ") {
            w.format = u16(body);
            w.channels = u16(body + 2);
            w.rate = int(u32(body + 4));
            // Bits per sample sit 14 bytes into the fmt body, after format, channels, rate, byte
            // rate and block align.
            w.bits = u16(body + 14);
            haveFmt = true;
        } else if (id == "data" && haveFmt) {
            w.samples.resize(len / 2);
            std::memcpy(w.samples.data(), d.constData() + body, len / 2 * 2);
            w.ok = true;
        }
        // Chunks are padded to even length: a 3-byte body moves the next header 4 bytes on.
        pos = body + int(len) + int(len & 1);
    }
    return w;
}

TEST_F(Generated, SoundsAreAudiblePcmWav) {
    ASSERT_EQ(soundExit, 0);
    for (const char *name : {"AT.wav", "Allfs.wav", "buzzer.wav", "Tel.wav", "ChSgn.wav"}) {
        SCOPED_TRACE(name);
        const Wav w = readWav(dir->filePath(QString("snd/") + name));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        // The length limit below divides the sample count by the rate, which gives seconds only
        // because the file is mono: 176400 samples at 44100 Hz is 4 s.
        EXPECT_TRUE(w.rate == 22050 || w.rate == 44100);
        ASSERT_FALSE(w.samples.empty());
        double sum = 0;
        int peak = 0;
        for (int16_t s : w.samples) {
            sum += double(s) * s;
            peak = std::max(peak, std::abs(int(s)));
        }
        // RMS over all samples. A value above 300 out of a 16-bit range of 32767 counts as
        // audible, and a peak reaching 32767 is taken as clipping.
        const double rms = std::sqrt(sum / w.samples.size());
        EXPECT_GT(rms, 300.0) << "too quiet to hear";
        EXPECT_LT(peak, 32767) << "clipped";
        EXPECT_LT(double(w.samples.size()) / w.rate, 8.0) << "too long for an alarm file";
    }
}

}  // namespace
