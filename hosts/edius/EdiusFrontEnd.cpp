// edius_host: runs an EDIUS video filter over a PNG or a numbered PNG sequence, as
// the host would: each picture becomes a 4:2:2 frame with an alpha plane, the filter
// renders it, and the result is written back as a PNG with alpha.
#include "EdiusInstance.h"
#include "FilterSettings.h"
#include "PngImage.h"
#include "SequencePattern.h"
#include "cuda_runtime.h"
#include "qn_cuda_device.h"
#include "win_standin.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

const char* kUsage = R"(usage: edius_host --filter FILE --in PICTURE --out PICTURE [options]

Runs an EDIUS video filter (QuendrelVideoFilter.so, MortavineVideoFilter.so) over a
PNG or a numbered PNG sequence and writes PNGs with alpha.

  --filter FILE          the filter file to load
  --in PATTERN           a PNG, or a sequence: frame.####.png or frame.%04d.png
  --out PATTERN          where the results go, numbered like --in
  --first N, --last N    frame numbers of a sequence (default: from 1 while files exist)
  --set "NAME=VALUE"     a setting by its English name (repeatable); --list shows them
  --settings FILE        start from a settings blob saved earlier
  --save-settings FILE   write the filter's settings blob
  --bits 8|10            sample depth of the frames handed to the filter (default 8)
  --gpu none|emulated    no GPU (default), or the emulated CUDA device switched on;
                         the keyer uses it when its GPU setting is on
  --list                 print the filter's settings and exit
  --help                 this text
)";

// Always returns 1, so callers can write return Fail(...) and use it as the exit status.
int Fail(const std::string& line) {
    std::cerr << "edius_host: " << line << "\n";
    return 1;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Reads the whole file as raw bytes. False is returned only when the file cannot be opened.
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// The picture (at 8 bits a channel) as the host's frame: width rounded up to
// whole pixel pairs (the last column repeated), alpha 255 as an opaque sample.
HostVideoFrame* FrameOf(const PngImage& img, int bits) {
    // Rounds an odd width up, so 5 becomes 6. For the last pair, x1 = min(5, 4) = 4, which repeats
    // column 4.
    const int w = (img.width + 1) & ~1;
    HostVideoFrame* f = HostVideoFrame::Create({w, img.height, bits, 0, true, 0});
    for (int y = 0; y < img.height; ++y) {
        for (int k = 0; k < w / 2; ++k) {
            const int x0 = 2 * k, x1 = std::min(2 * k + 1, img.width - 1);
            const std::uint16_t* p0 = img.At(x0, y);
            const std::uint16_t* p1 = img.At(x1, y);
            auto rgb = [](const std::uint16_t* p) {
                // The caller has already brought the picture to 8 bits, so each channel value fits
                // in a byte.
                return Rgb8{static_cast<std::uint8_t>(p[0]), static_cast<std::uint8_t>(p[1]), static_cast<std::uint8_t>(p[2])};
            };
            std::uint8_t pair[4];
            RgbPairToYuyv(rgb(p0), rgb(p1), pair);
            // At 10 bits each 8-bit sample is shifted up by two bits, so 235 becomes 940.
            for (int i = 0; i < 4; ++i) f->SetSample(y, k, i, bits == 10 ? static_cast<std::uint16_t>(pair[i] << 2) : pair[i]);
        }
        for (int x = 0; x < w; ++x) {
            const std::uint16_t a = img.At(std::min(x, img.width - 1), y)[3];
            // Alpha is scaled by 16, so 128 becomes 2048. Only 255 maps to exactly 4096.
            f->SetAlpha(y, x, a == 255 ? 4096 : static_cast<std::uint16_t>(a << 4));
        }
    }
    return f;
}

// The frame's padded width is converted back, but only the first `width` columns are written,
// which drops the repeated column. Samples at 10 bits are shifted down by two bits before
// conversion.
PngImage PictureOf(HostVideoFrame& f, int width, int bits) {
    PngImage img;
    img.hadAlpha = true;
    img.width = width;
    img.height = f.height();
    img.rgba.resize(std::size_t(width) * img.height * 4);
    for (int y = 0; y < img.height; ++y)
        for (int k = 0; k < f.width() / 2; ++k) {
            std::uint8_t pair[4];
            for (int i = 0; i < 4; ++i) pair[i] = static_cast<std::uint8_t>(bits == 10 ? f.Sample(y, k, i) >> 2 : f.Sample(y, k, i));
            Rgb8 p[2];
            YuyvToRgbPair(pair, p[0], p[1]);
            for (int i = 0; i < 2 && 2 * k + i < width; ++i) {
                std::uint16_t* d = img.At(2 * k + i, y);
                const std::uint16_t s = f.Alpha(y, 2 * k + i);
                d[0] = p[i].r;
                d[1] = p[i].g;
                d[2] = p[i].b;
                // Inverts the alpha scaling: 2048 gives 128, and 4096 or more gives 255.
                d[3] = static_cast<std::uint8_t>(s >= 4096 ? 255 : s >> 4);
            }
        }
    return img;
}

// A filter's result code as a line can say it.
std::string ResultText(HRESULT hr) {
    char text[16];
    // Sixteen bytes hold "0x", eight hex digits and the terminator.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    switch (hr) {
        case E_OUTOFMEMORY: return std::string(text) + " E_OUTOFMEMORY";
        case E_POINTER: return std::string(text) + " E_POINTER";
        default: return text;
    }
}

// Unloads the filter; what it took from the host must all be back. Empty when it is.
std::string Audit(EdiusHost& host, int baseline) {
    // Unloading comes first, so the library's DllCanUnloadNow answer and its Shutdown have run
    // before the counts are compared.
    host.Unload();
    if (host.CanUnloadAnswer() && *host.CanUnloadAnswer() != S_OK) return "the filter kept objects alive at unload";
    // The baseline is taken after the host is built, so the host's own factory is already counted
    // in it.
    if (EdiusHost::LiveObjects() != baseline) return "the filter kept host objects";
    if (HostVideoFrame::LiveFrames() != 0) return "frames were not released";
    if (EdiusHost::LiveDeviceAllocations() != 0) return "device memory was left allocated";
    return {};
}

struct Options {
    std::string filter, in, out, settingsIn, settingsOut;
    SequencePattern inNames, outNames;  // the frames' file names: frame.####.png, frame.%04d.png or one picture
    std::vector<std::string> sets;
    // -1 means --first or --last was not given.
    int first = -1, last = -1, bits = 8;
    bool list = false;
    bool gpu = false;
};

// How the keyer filter keyed a frame, from what it asked of the device.
struct DeviceUse {
    std::size_t queries, allocations, launches;
    static DeviceUse Now() {
        return {qn_cuda::CallCount(qn_cuda::Call::MemGetInfo), qn_cuda::CallCount(qn_cuda::Call::Malloc),
                qn_cuda::CallCount(qn_cuda::Call::Launch)};
    }
};
std::string HowKeyed(const DeviceUse& before, const DeviceUse& after, bool deviceFailed) {
    // If MemGetInfo was never called between the two snapshots, the filter never considered the
    // device. If it asked but allocated nothing, memory was judged too small. Example: three
    // launches give "GPU, 3 launches".
    if (after.queries == before.queries) return "CPU";
    if (deviceFailed) return "CPU (the GPU failed; it stays off)";
    if (after.allocations == before.allocations) return "CPU (not enough GPU memory)";
    const std::size_t launches = after.launches - before.launches;
    return "GPU, " + std::to_string(launches) + (launches == 1 ? " launch" : " launches");
}

int Run(const Options& o) {
    EdiusHost host;
    qnwin::SetMessageBoxHandler([](const qnwin::MessageBoxRecord& box) {
        std::cerr << "message box \"" << box.caption << "\": " << box.text << "\n";
        // Each message box is printed to stderr and answered with 1, so the run never waits for
        // input.
        return 1;
    });
    const int baseline = EdiusHost::LiveObjects();
    // The device is set before the filter loads: its first instance asks once whether there is one.
    qn_cuda::ResetDevice();
    if (o.gpu) qn_cuda::SetDevice({1, std::size_t{4} << 30, std::size_t{4} << 30});
    if (!host.Load(o.filter)) return Fail(host.Error());
    // Loading succeeds even when Startup fails, so both the startup result and a registration are
    // checked here.
    if (host.StartupResult() != 1 || !host.Registered()) return Fail(o.filter + ": Startup registered no filter");
    const EdiusHost::Info info = host.ReadInfo();
    const FilterLayout* layout = FindLayout(info.uniqueName);
    // Settings are edited and described through a layout chosen by the filter's unique name, so a
    // filter with no known layout cannot be run.
    if (!layout) return Fail(o.filter + ": unknown filter \"" + ToUtf8(info.uniqueName) + "\"");

    // The settings: the blob given (or the defaults), then each --set.
    std::vector<std::uint8_t> blob;
    {
        HostParameterBuffer* stored = nullptr;
        std::vector<std::uint8_t> bytes;
        if (!o.settingsIn.empty()) {
            if (!ReadFile(o.settingsIn, bytes)) return Fail(o.settingsIn + ": cannot read");
            stored = MakeBlob(host, bytes);
        }
        FilterInstance first(host, stored);
        // The host drops its reference as soon as the instance call returns, whether or not an
        // instance was made.
        if (stored) stored->Release();
        if (!first) return Fail("the filter made no instance (" + ResultText(first.Result()) + ")");
        if (FAILED(first.Result())) {
            // The filter handed out an instance with its defaults in place of the
            // stored settings: given back, and the run refused.
            first.Reset();
            // Audit unloads the filter, so after this point the only way on is to return.
            if (const std::string leak = Audit(host, baseline); !leak.empty()) return Fail(leak);
            return Fail(o.settingsIn + ": the stored settings were not readable (the filter answered " +
                        ResultText(first.Result()) + ")");
        }
        // The filter takes its defaults for a blob of another version or size; here that is a mistake to report.
        std::uint32_t version = 0;
        // Reads the version from the blob's first four bytes in native order. A blob shorter than
        // that leaves it 0, so it cannot match.
        if (bytes.size() >= 4) std::memcpy(&version, bytes.data(), 4);
        // Checked only when a file was given. Without one, `bytes` is empty and the filter's
        // defaults are used.
        if (!o.settingsIn.empty() && (bytes.size() < layout->blobSize || version != info.version))
            return Fail(o.settingsIn + ": not a settings blob of " + ToUtf8(info.displayName));
        // Keeps the settings as the filter reports them, not the raw file bytes, so every --set
        // edits a complete blob.
        blob = first.Save();
    }
    for (const std::string& s : o.sets) {
        // Splits at the first '=', so "A=B=C" sets A to "B=C". The --set options apply in
        // command-line order, so a later one overrides an earlier one.
        const std::size_t eq = s.find('=');
        std::string error;
        if (eq == std::string::npos) return Fail("--set \"" + s + "\": write NAME=VALUE");
        if (!ApplySetting(*layout, blob, s.substr(0, eq), s.substr(eq + 1), error)) return Fail(error);
    }
    HostParameterBuffer* settings = MakeBlob(host, blob);
    // A second instance is built from the edited blob, and this is the one that renders.
    FilterInstance instance(host, settings);
    settings->Release();
    if (!instance) return Fail("the filter made no instance from the settings");
    // Saving again means --list and --save-settings show what the filter actually accepted.
    blob = instance.Save();
    if (o.list) {
        std::cout << ToUtf8(info.displayName) << " (" << ToUtf8(info.description) << ")\n";
        for (const std::string& line : DescribeSettings(*layout, blob)) std::cout << "  " << line << "\n";
    }
    if (!o.settingsOut.empty()) {
        std::ofstream out(o.settingsOut, std::ios::binary);
        out.write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
        // The stream's state is checked after the write, so both a failed open and a failed write
        // are reported.
        if (!out) return Fail(o.settingsOut + ": cannot write");
    }

    if (!o.in.empty()) {
        const bool sequence = o.inNames.numbered;
        const bool keyer = std::any_of(layout->settings.begin(), layout->settings.end(),
                                       [](const FilterSetting& s) { return s.name == "GPU On (if available)"; });
        // Sequences start at --first, or 1 by default. A single picture uses 0, and the loop
        // leaves after one pass at the end of its body.
        const int first = sequence ? (o.first >= 0 ? o.first : 1) : 0;
        int done = 0;
        for (int n = first; !sequence || o.last < 0 || n <= o.last; ++n) {
            const std::string in = o.inNames.Name(n), out = o.outNames.Name(n);
            std::error_code unreadable;  // a name the system cannot look up ends the sequence like a missing one
            // Without --last, the first missing file ends the sequence. With --last, a missing
            // file instead fails in ReadPng.
            if (sequence && o.last < 0 && !std::filesystem::exists(in, unreadable)) break;
            PngImage read;
            std::string error;
            if (!ReadPng(in, read, &error)) return Fail(error);
            const PngImage picture = read.AtDepth(8);
            HostVideoFrame* source = FrameOf(picture, o.bits);
            HostVideoFrame* destination = HostVideoFrame::Create(source->layout(), 0);
            // Clears any earlier CUDA error, so the check after rendering sees only errors raised
            // during this frame.
            cudaGetLastError();
            const DeviceUse before = DeviceUse::Now();
            const auto start = std::chrono::steady_clock::now();
            // The rectangle covers the whole frame, including the column added to make the width
            // even.
            instance.Render(source, destination, {0, 0, source->width(), source->height()});
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            const bool deviceFailed = cudaGetLastError() != cudaSuccess;
            const std::string how = keyer ? HowKeyed(before, DeviceUse::Now(), deviceFailed) + ", " : "";
            // Uses the picture's own width, so the added column is dropped again.
            const PngImage result = PictureOf(*destination, picture.width, o.bits);
            source->Release();
            // Both frames are released before writing, so an error return here leaves no frame
            // held.
            destination->Release();
            if (!WritePng(out, result, &error)) return Fail(error);
            std::printf("%s -> %s: %s, %s%dx%d %d-bit 4:2:2, %.1f ms\n", in.c_str(), out.c_str(),
                        ToUtf8(info.displayName).c_str(), how.c_str(), picture.width, picture.height, o.bits, ms);
            ++done;
            if (!sequence) break;
        }
        // This happens when a sequence's first file is missing, or when --last is below the first
        // frame number.
        if (done == 0) return Fail(o.in + ": no frames");
    }

    // The rendering instance is given back before Audit, so the filter can release everything
    // before unload.
    instance.Reset();
    if (const std::string leak = Audit(host, baseline); !leak.empty()) return Fail(leak);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument as the option's value and advances i past it. It returns
        // false when the option is the last argument.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--filter" || a == "--in" || a == "--out" || a == "--settings" || a == "--save-settings" ||
                   a == "--set" || a == "--first" || a == "--last" || a == "--bits" || a == "--gpu") {
            if (!value(v)) return Fail(a + " needs a value");
            if (a == "--filter") o.filter = v;
            else if (a == "--in") o.in = v;
            else if (a == "--out") o.out = v;
            else if (a == "--settings") o.settingsIn = v;
            else if (a == "--save-settings") o.settingsOut = v;
            else if (a == "--set") o.sets.push_back(v);
            else if (a == "--gpu") {
                if (v != "none" && v != "emulated") return Fail("--gpu takes none or emulated, not '" + v + "'");
                o.gpu = v == "emulated";
            }
            else {
                int n = 0;
                try {
                    std::size_t used = 0;
                    n = std::stoi(v, &used);
                    // Trailing characters, as in "8x", are treated like the invalid_argument and
                    // out_of_range errors that std::stoi throws, and the catch below reports them
                    // all.
                    if (used != v.size()) throw 0;
                } catch (...) {
                    return Fail(a + ": \"" + v + "\" is not a number");
                }
                if (a == "--first") o.first = n;
                else if (a == "--last") o.last = n;
                else if (n != 8 && n != 10) return Fail("--bits: 8 or 10");
                else o.bits = n;
            }
        } else {
            return Fail("unknown option " + a + " (see --help)");
        }
    }
    if (o.filter.empty()) return Fail("--filter is missing (see --help)");
    if (!o.in.empty() && o.out.empty()) return Fail("--out is missing");
    std::string error;
    if (!ParseSequencePattern(o.in, SequenceSyntax::PrintfOrHashes, o.inNames, &error))
        return Fail("--in '" + o.in + "': " + error);
    if (!ParseSequencePattern(o.out, SequenceSyntax::PrintfOrHashes, o.outNames, &error))
        return Fail("--out '" + o.out + "': " + error);
    // --list or --save-settings alone is enough work, so --in is optional when either is given.
    if (o.in.empty() && !o.list && o.settingsOut.empty()) return Fail("nothing to do: give --in and --out (see --help)");
    return Run(o);
}
