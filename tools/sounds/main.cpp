// Writes the five sounds of the station into the folder given on the command line.
#include "Synth.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char **argv) {
    // Exactly one argument, the output folder, is accepted; anything else exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvanta-sounds OUTPUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    std::error_code ec;
    // The error_code overload reports failure without throwing, and a folder that already exists
    // is not an error.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "orvanta-sounds: cannot create %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    struct Item {
        const char *file;
        sounds::Samples samples;
        double peak;
    };
    // All five sounds are synthesised before any file is written; peak is the fraction of full
    // scale each one is normalised to.
    const Item items[] = {
        {"AT.wav", sounds::atBell(), 0.45},         {"Allfs.wav", sounds::babBell(), 0.45},
        {"buzzer.wav", sounds::buzzer(), 0.30},     {"Tel.wav", sounds::telephoneRing(), 0.40},
        {"ChSgn.wav", sounds::signalClick(), 0.50},
    };
    // It stops at the first file that cannot be written.
    for (const Item &it : items) {
        const std::string path = (dir / it.file).string();
        if (!sounds::writeWav(path, it.samples, it.peak)) {
            std::fprintf(stderr, "orvanta-sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("orvanta-sounds: 5 sounds written to %s\n", argv[1]);
    return 0;
}
