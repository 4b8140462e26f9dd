/*
 * Implements the aehost command line: it parses options, lists frame names, loads the plug-in into
 * an in-process effect host and drives it through set-up, then rendering or mask making, then
 * set-down. Run owns the effect host, its project services and the optional custom-UI recorder.
 * After every command, Check prints in order the messages the plug-in posted and any new message
 * boxes. Parameters are addressed by English names, read by EnglishNames; FindParam and
 * ApplySetting turn --set into edits. The exit code is 0 on success, 1 for a failed load, command,
 * file or audit, and 2 for bad options or settings.
 */
#include "AeFrontEnd.h"

#include "AeCustomUi.h"
#include "AeEffectServices.h"
#include "AeMaskExport.h"
#include "KeyerGlobalData.h"
#include "PngImage.h"
#include "SequencePattern.h"
#include "qn_cuda_device.h"
#include "win_standin.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace {

const char* kUsage =
    "Usage: aehost --plugin FILE --in PICTURE --out PICTURE [options]\n"
    "       aehost --plugin FILE --list-params [options]\n"
    "Runs an After Effects effect plug-in over a PNG picture, or a numbered PNG sequence\n"
    "(a printf number in the name, e.g. shot_%04d.png), as After Effects or Premiere Pro\n"
    "does, and writes PNGs with alpha.\n"
    "\n"
    "Options:\n"
    "  --plugin FILE        the plug-in (.so) to load\n"
    "  --in PICTURE         input PNG (8 or 16 bits, with or without alpha) or sequence pattern\n"
    "  --out PICTURE        output PNG or sequence pattern (folders are made)\n"
    "  --app ae|premiere    the host to play (default ae)\n"
    "  --host-version M.N   the effect API version the host reports (default 13.28); the\n"
    "                       outline preview is drawn by hosts before 13.11\n"
    "  --gpu none|emulated  no GPU (default), or the emulated CUDA device switched on\n"
    "  --depth 8|16         bits a channel of the frames (default: the input's)\n"
    "  --locale en|ja       the system locale the plug-in sees (default en)\n"
    "  --set 'NAME=VALUE'   a parameter by its English name (repeatable); a name used twice\n"
    "                       takes its group, e.g. 'Hue/blue=10'; colours #RRGGBB, checkboxes\n"
    "                       on/off, popups by choice; a value out of range is an error\n"
    "  --list-params        print the parameters and their values, then stop\n"
    "  --make-masks current|auto  instead of rendering, press the effect's Make Mask button\n"
    "                       (Current Frame at the first frame, or Auto Keyframes over the\n"
    "                       frames) and write each frame with the masks' outlines to --out\n"
    "  --masks-json FILE    with --make-masks: the layer's masks and keyframes as JSON\n"
    "  --ui-png FILE        what the effect draws in the composition window, over the\n"
    "                       last frame (the first with --make-masks), and below it its\n"
    "                       custom controls in the effect controls; --out may then be left out\n"
    "  --help               this text\n"
    "Each frame prints one line; at exit live handles, device memory and checkouts are\n"
    "audited, and any left makes the exit code 1.\n";

// Filled by ParseArgs; a repeated option keeps its last value, except --set, which collects every
// value.
struct Options {
    std::string plugin, in, out;
    SequencePattern inNames, outNames;  // the frames' file names
    AeHost::App app = AeHost::App::AfterEffects;
    bool gpu = false;
    // 0 means each frame keeps the depth of its own PNG.
    int depth = 0;
    bool japanese = false;
    std::vector<std::string> sets;
    bool listParams = false;
    bool help = false;
    std::string makeMasks, masksJson;  // mask making instead of rendering
    std::string uiPng;                 // the effect's custom user interface as a picture
    A_short versionMajor = 0, versionMinor = 0;  // 0: the host's own
};

bool ParseArgs(const std::vector<std::string>& args, Options& o, std::string* error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the value and steps past it, so a value starting with "--" is
        // still a value. An option at the end of the arguments is an error.
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                *error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--list-params") {
            o.listParams = true;
        } else if (a == "--make-masks") {
            if (!value(o.makeMasks)) return false;
            if (o.makeMasks != "current" && o.makeMasks != "auto")
                return *error = "--make-masks takes current or auto, not '" + o.makeMasks + "'", false;
        } else if (a == "--masks-json") {
            if (!value(o.masksJson)) return false;
        } else if (a == "--ui-png") {
            if (!value(o.uiPng)) return false;
        } else if (a == "--host-version") {
            if (!value(v)) return false;
            int major = 0, minor = 0;
            char tail = 0;
            // The %c catches anything after the minor number: "13.8" scans 2 items and is
            // accepted, while "13.8x" scans 3 and "13" scans 1, and both are refused.
            if (std::sscanf(v.c_str(), "%d.%d%c", &major, &minor, &tail) != 2 || major < 1 || major > 99 || minor < 0 ||
                minor > 99)
                return *error = "--host-version takes MAJOR.MINOR, e.g. 13.8, not '" + v + "'", false;
            o.versionMajor = static_cast<A_short>(major);
            o.versionMinor = static_cast<A_short>(minor);
        } else if (a == "--plugin") {
            if (!value(o.plugin)) return false;
        } else if (a == "--in") {
            if (!value(o.in)) return false;
        } else if (a == "--out") {
            if (!value(o.out)) return false;
        } else if (a == "--set") {
            if (!value(v)) return false;
            o.sets.push_back(v);
        } else if (a == "--app") {
            if (!value(v)) return false;
            if (v == "ae") o.app = AeHost::App::AfterEffects;
            else if (v == "premiere") o.app = AeHost::App::Premiere;
            else return *error = "--app takes ae or premiere, not '" + v + "'", false;
        } else if (a == "--gpu") {
            if (!value(v)) return false;
            if (v == "none") o.gpu = false;
            else if (v == "emulated") o.gpu = true;
            else return *error = "--gpu takes none or emulated, not '" + v + "'", false;
        } else if (a == "--depth") {
            if (!value(v)) return false;
            if (v == "8") o.depth = 8;
            else if (v == "16") o.depth = 16;
            else return *error = "--depth takes 8 or 16, not '" + v + "'", false;
        } else if (a == "--locale") {
            if (!value(v)) return false;
            if (v == "en") o.japanese = false;
            else if (v == "ja") o.japanese = true;
            else return *error = "--locale takes en or ja, not '" + v + "'", false;
        } else {
            *error = "unknown option '" + a + "'";
            return false;
        }
    }
    // With --help, nothing else is required or checked.
    if (o.help) return true;
    if (o.plugin.empty()) return *error = "--plugin is required", false;
    // --list-params needs no pictures; otherwise --in is required, together with at least one of
    // --out and --ui-png.
    if (!o.listParams && (o.in.empty() || (o.out.empty() && o.uiPng.empty())))
        return *error = "--in and --out are required (--out may be left out with --ui-png)", false;
    // The pattern parser's reason is given again, prefixed with the option and the name.
    if (!ParseSequencePattern(o.in, SequenceSyntax::Printf, o.inNames, error))
        return *error = "--in '" + o.in + "': " + *error, false;
    if (!ParseSequencePattern(o.out, SequenceSyntax::Printf, o.outNames, error))
        return *error = "--out '" + o.out + "': " + *error, false;
    return true;
}

// ---- numbered sequences ----

// Input and output names of every frame: the one picture, or the sequence's
// numbers from the first that exists (0 or 1) while files follow.
// With no --out, every output name is empty (nothing is written).
bool ListFrames(const Options& o, std::vector<std::pair<std::string, std::string>>& frames, std::string* error) {
    // A single input picture allows only a single output picture.
    if (!o.inNames.numbered) {
        if (o.outNames.numbered) return *error = "--out is a sequence but --in is one picture", false;
        frames.push_back({o.in, o.out});
        return true;
    }
    if (!o.out.empty() && !o.outNames.numbered)
        return *error = "--in is a sequence, so --out must be one too (e.g. out_%04d.png)", false;
    // A name the system cannot look up (too long, say) ends the sequence like a missing one.
    auto exists = [](const std::string& name) {
        std::error_code ec;
        return std::filesystem::exists(name, ec);
    };
    // Numbering starts at 0 when that file exists and at 1 otherwise, and stops at the first gap:
    // files 1, 2 and 4 give frames 1 and 2.
    const int first = exists(o.inNames.Name(0)) ? 0 : 1;
    for (int n = first; exists(o.inNames.Name(n)); ++n)
        frames.push_back({o.inNames.Name(n), o.out.empty() ? std::string() : o.outNames.Name(n)});
    if (frames.empty()) {
        *error = "no frames of the sequence " + o.in + " (looked for " + o.inNames.Name(1) + ")";
        return false;
    }
    return true;
}

// ---- pictures and worlds ----

uint16_t Scale(uint32_t v, uint32_t from, uint32_t to) { return static_cast<uint16_t>((v * to + from / 2) / from); }

// Each channel is rescaled, rounding to nearest, from the PNG's maximum to 0..255 for an 8-bit
// world or 0..32768 for a 16-bit world. An 8-bit 128 becomes 16448 in a deep world. The braces
// list alpha first, while the picture stores R, G, B, A.
void ToWorld(const PngImage& img, AeWorld& w) {
    const bool deep = w.GetFormat() == AeWorld::Format::Argb64;
    const uint32_t max = img.Max();
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint16_t* p = img.At(x, y);
            if (deep)
                w.P16(x, y) = {Scale(p[3], max, 32768), Scale(p[0], max, 32768), Scale(p[1], max, 32768),
                               Scale(p[2], max, 32768)};
            else
                w.P8(x, y) = {static_cast<A_u_char>(Scale(p[3], max, 255)), static_cast<A_u_char>(Scale(p[0], max, 255)),
                              static_cast<A_u_char>(Scale(p[1], max, 255)), static_cast<A_u_char>(Scale(p[2], max, 255))};
        }
}

PngImage FromWorld(AeWorld& w) {
    PngImage img;
    img.width = w.World().width;
    img.height = w.World().height;
    // The output PNG takes the world's depth: 16-bit worlds are rescaled from 0..32768 to
    // 0..65535, and 8-bit worlds are copied byte for byte.
    const bool deep = w.GetFormat() == AeWorld::Format::Argb64;
    img.depth = deep ? 16 : 8;
    // Set so that the written PNG always keeps its alpha channel.
    img.hadAlpha = true;
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            uint16_t* p = img.At(x, y);
            if (deep) {
                const PF_Pixel16 q = w.P16(x, y);
                // Host values above 32768 are out of range; they are written as white.
                auto v = [](A_u_short c) { return Scale(std::min<uint32_t>(c, 32768), 32768, 65535); };
                p[0] = v(q.red), p[1] = v(q.green), p[2] = v(q.blue), p[3] = v(q.alpha);
            } else {
                const PF_Pixel q = w.P8(x, y);
                p[0] = q.red, p[1] = q.green, p[2] = q.blue, p[3] = q.alpha;
            }
        }
    return img;
}

// ---- the run ----

const char* TypeName(PF_ParamType t) {
    switch (t) {
    case PF_Param_LAYER: return "layer";
    case PF_Param_FLOAT_SLIDER: return "slider";
    case PF_Param_CHECKBOX: return "checkbox";
    case PF_Param_COLOR: return "colour";
    case PF_Param_POPUP: return "popup";
    case PF_Param_GROUP_START: return "group";
    case PF_Param_GROUP_END: return "group end";
    case PF_Param_BUTTON: return "button";
    default: return "other";
    }
}

std::string ValueText(const PF_ParamDef& d) {
    std::ostringstream s;
    switch (d.param_type) {
    case PF_Param_FLOAT_SLIDER:
        s << d.u.fs_d.value << " (" << d.u.fs_d.valid_min << " to " << d.u.fs_d.valid_max << ")";
        break;
    case PF_Param_CHECKBOX: s << (d.u.bd.value ? "on" : "off"); break;
    case PF_Param_COLOR: {
        char hex[8];
        std::snprintf(hex, sizeof(hex), "#%02X%02X%02X", d.u.cd.value.red, d.u.cd.value.green, d.u.cd.value.blue);
        s << hex;
        break;
    }
    case PF_Param_POPUP: s << d.u.pd.value << " of " << (d.u.pd.names ? d.u.pd.names : ""); break;
    default: break;
    }
    return s.str();
}

// Returns the first popup shown as "Language", or -1; index 0, the input layer, is skipped.
A_long LanguageParam(AeEffectHost& e) {
    for (A_long i = 1; i < e.DeclaredCount(); ++i)
        if (e.Declared(i).param_type == PF_Param_POPUP && e.ShownName(i) == "Language") return i;
    return -1;
}

// The keyer's global data, when the plug-in is one of the keyers (read to
// report how each frame was keyed).
bool KeyerState(AeEffectHost& e, KeyerGlobalData& g) {
    // Only plug-ins whose match name starts with this prefix are read as keyers, since rfind at
    // position 0 tests for a prefix.
    if (e.Plugin().PiPL().matchName.rfind("ADBE QNVQdl", 0) != 0) return false;
    PF_InData& in = e.Host().InData();
    const void* s = nullptr;
    // Without global data or the handle suite there is no state to report, and nothing is
    // acquired.
    if (!in.global_data || in.pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion2, &s) != 0) return false;
    auto* hs = static_cast<const PF_HandleSuite2*>(s);
    bool ok = false;
    // The handle must be at least as large as the structure before it is copied out, and the lock
    // is held only for the copy.
    if (hs->host_get_handle_size(in.global_data) >= sizeof(KeyerGlobalData)) {
        g = *static_cast<const KeyerGlobalData*>(hs->host_lock_handle(in.global_data));
        hs->host_unlock_handle(in.global_data);
        ok = true;
    }
    // Released on both paths once the suite was acquired.
    in.pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    return ok;
}

class Run {
public:
    Run(const Options& o, std::ostream& out, std::ostream& err) : o_(o), out_(out), err_(err) {}

    int Go() {
        // The locale is set and the emulated device reset before the plug-in loads, so nothing
        // from an earlier run in this process carries over.
        qnwin::GetSettings().systemLocale = o_.japanese ? 0x0411 : 0x0409;
        qn_cuda::ResetDevice();
        if (o_.gpu) qn_cuda::SetDevice({1, std::size_t{4} << 30, std::size_t{4} << 30});
        // Message boxes already on record are skipped, so Check prints only those raised in this
        // run.
        boxes_ = qnwin::MessageBoxes().size();

        std::string error;
        auto plugin = AePlugin::Load(o_.plugin, &error);
        if (!plugin) return Fail(error, 1);
        effect_ = std::make_unique<AeEffectHost>(std::move(plugin), o_.app);
        AeEffectHost& e = *effect_;
        // The host's own version is replaced only when --host-version was given.
        if (o_.versionMajor) e.Host().InData().version = {o_.versionMajor, o_.versionMinor};
        if (!o_.uiPng.empty()) ui_ = std::make_unique<AeCustomUi>(e.Host());
        // What an effect may ask of the project: its flags, parameter streams, layer masks.
        services_ = std::make_unique<AeEffectServices>(e.Host(), e.Params());

        int code = 0;
        // Both set-downs run whenever global set-up succeeded, even when a later set-up step or
        // Body fails. Only a failed global set-up skips them.
        if (Check(e.GlobalSetup(), "global set-up")) {
            if (Check(e.ParamsSetup(), "parameter set-up") && Check(e.SequenceSetup(), "sequence set-up") &&
                Check(e.UpdateParamsUI(), "parameter UI update"))
                code = Body();
            else
                code = 1;
            if (!Check(e.SequenceSetdown(), "sequence set-down")) code = 1;
            if (!Check(e.GlobalSetdown(), "global set-down")) code = 1;
        } else {
            code = 1;
        }
        // The audit is taken after set-down, so anything the plug-in still holds counts, and a
        // result that is not clean turns the exit code to 1.
        const AeEffectHost::Audit a = e.TakeAudit();
        const int checkouts = a.paramCheckouts + a.layerCheckouts;
        out_ << "audit: " << a.liveHandles << " live handles, " << a.deviceBytes << " device bytes, " << checkouts
             << " unbalanced checkouts, " << a.suitesHeld << " suites held\n";
        if (!a.Clean()) {
            err_ << "aehost: resources left at exit\n";
            code = 1;
        }
        // Torn down before the effect host they hook into, and the device is reset last.
        ui_.reset();
        services_.reset();
        effect_.reset();
        qn_cuda::ResetDevice();
        return code;
    }

private:
    int Fail(const std::string& why, int code) {
        err_ << "aehost: " << why << "\n";
        return code;
    }

    // Shows what the plug-in asked the host to show; false on an error result.
    bool Check(PF_Err result, const char* what) {
        const auto& messages = effect_->Messages();
        // shown_ records how many messages have been printed, so each is printed once; a message
        // with an error result goes to err_.
        for (; shown_ < messages.size(); ++shown_)
            (messages[shown_].result ? err_ : out_) << effect_->Plugin().PiPL().name << ": " << messages[shown_].text << "\n";
        const auto& boxes = qnwin::MessageBoxes();
        for (; boxes_ < boxes.size(); ++boxes_)
            err_ << "[message box \"" << boxes[boxes_].caption << "\"] " << boxes[boxes_].text << "\n";
        if (result == PF_Err_NONE) return true;
        err_ << "aehost: " << what << " failed with error " << result << "\n";
        return false;
    }

    int Body() {
        AeEffectHost& e = *effect_;
        std::string error;
        // Names are read after set-up, because EnglishNames sends parameter UI updates of its own.
        std::vector<std::string> names = EnglishNames(e);
        for (const std::string& s : o_.sets)
            if (!ApplySetting(e, names, s, &error)) return Fail(error, 2);
        // The UI update is sent once more after edits, as a host would after a user changed
        // values.
        if (!o_.sets.empty() && !Check(e.UpdateParamsUI(), "parameter UI update")) return 1;
        if (o_.listParams) {
            for (A_long i = 1; i < e.DeclaredCount(); ++i) {
                const PF_ParamDef& d = e.Params().At(i);
                if (d.param_type == PF_Param_GROUP_END) continue;
                out_ << std::setw(3) << i << "  id " << std::setw(3) << d.uu_id << "  " << std::setw(9) << std::left
                     << TypeName(d.param_type) << std::right << "  " << names[static_cast<std::size_t>(i)];
                // rfind('/') + 1 is 0 when there is no slash, so the shown name is compared with
                // the whole name. It is printed in brackets only when it differs.
                if (e.ShownName(i) != names[static_cast<std::size_t>(i)].substr(names[i].rfind('/') + 1))
                    out_ << " [" << e.ShownName(i) << "]";
                const std::string v = ValueText(d);
                if (!v.empty()) out_ << " = " << v;
                if (e.Disabled(i)) out_ << "  (disabled)";
                out_ << "\n";
            }
            return 0;
        }

        std::vector<std::pair<std::string, std::string>> frames;
        if (!ListFrames(o_, frames, &error)) return Fail(error, 1);
        if (!o_.makeMasks.empty()) return MakeMasks(frames);
        A_long gpuParam = -1;
        for (A_long i = 1; i < e.DeclaredCount(); ++i)
            if (names[static_cast<std::size_t>(i)] == "GPU On(if available)") gpuParam = i;
        for (std::size_t n = 0; n < frames.size(); ++n) {
            PngImage img;
            if (!ReadPng(frames[n].first, img, &error)) return Fail(error, 1);
            const int depth = o_.depth ? o_.depth : img.depth;
            // --depth overrides each PNG's depth, so an 8-bit PNG can be rendered in a 16-bit
            // world.
            const auto format = depth == 16 ? AeWorld::Format::Argb64 : AeWorld::Format::Argb32;
            AeWorld input(format, img.width, img.height), output(format, img.width, img.height);
            ToWorld(img, input);

            KeyerGlobalData before{}, after{};
            // The keyer state is read before the render to learn whether the GPU was ready and
            // chosen, and again after it to see what the render left.
            const bool keyer = KeyerState(e, before);
            const bool gpuWanted = keyer && before.bCudaReady && gpuParam > 0 && e.Params().At(gpuParam).u.bd.value;
            // Launches are counted as the difference across this render alone.
            const std::size_t launchesBefore = qn_cuda::CallCount(qn_cuda::Call::Launch);
            const auto t0 = std::chrono::steady_clock::now();
            // Frame n is rendered at time n, its position in the sequence.
            const PF_Err result = e.Render(input, output, static_cast<A_long>(n));
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (!Check(result, "render")) return 1;
            std::string how = "rendered";
            if (keyer) {
                KeyerState(e, after);
                if (!gpuWanted)
                    how = "CPU";
                else if (!after.bCudaReady)
                    how = "CPU (the GPU failed; it stays off)";
                else if (!after.bGpuUsable)
                    how = "CPU (not enough GPU memory)";
                else
                    how = "GPU";
                // The launch count is added only when the GPU was wanted, even if the render fell
                // back to the CPU.
                if (gpuWanted) {
                    const std::size_t launches = qn_cuda::CallCount(qn_cuda::Call::Launch) - launchesBefore;
                    how += ", " + std::to_string(launches) + (launches == 1 ? " launch" : " launches");
                }
            }
            const PngImage picture = FromWorld(output);
            if (!Write(frames[n].second, picture)) return 1;
            out_ << "frame " << n + 1 << "/" << frames.size() << " " << frames[n].first << " -> "
                 << (frames[n].second.empty() ? "(not written)" : frames[n].second) << ": " << how << ", " << depth
                 << "-bit, " << std::fixed << std::setprecision(1) << ms << " ms\n"
                 << std::defaultfloat;
            // Only after the last frame and only with --ui-png, the layer is keyed at this time to
            // the input world. input stays alive through DrawUi because the call returns from
            // inside this loop body.
            if (n + 1 == frames.size() && ui_) {
                // The windows show the layer at this time: the frame just rendered.
                PF_ParamDef layer = e.Params().At(kLayerParam);
                layer.u.ld = input.World();
                e.Params().SetKey(kLayerParam, static_cast<A_long>(n), layer);
                return DrawUi(picture, static_cast<A_long>(n));
            }
        }
        return 0;
    }

    // Writes a picture, making its folder; an empty name writes nothing.
    bool Write(const std::string& path, const PngImage& picture) {
        if (path.empty()) return true;
        std::string error;
        const std::filesystem::path p(path);
        std::error_code ignored;  // a folder that cannot be made fails the write below, with its reason
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ignored);
        if (!WritePng(path, picture, &error)) return Fail(error, 1), false;
        return true;
    }

    // The effect's custom user interface drawn as the host would at `time`:
    // the composition window over `frame` (the layer at its top-left corner,
    // zoom 1), and below it each custom control of the effect controls that
    // draws anything, on the panel's grey. Written to --ui-png.
    int DrawUi(const PngImage& frame, A_long time) {
        AeEffectHost& e = *effect_;
        // The frame is taken at 8 bits and copied so that bands can be appended below it; the
        // width stays fixed while the height grows.
        PngImage shown = frame.AtDepth(8);
        shown.hadAlpha = true;
        std::vector<uint8_t> rgba(shown.rgba.begin(), shown.rgba.end());
        const int width = shown.width;
        int height = shown.height;
        // When the services report no registrations, the picture is the frame alone.
        if (services_->UiRegistrations() > 0) {
            e.Host().InData().current_time = time;
            // Recorded drawing is cleared before each event so that Render draws only what this
            // command produced.
            ui_->ClearDrawing();
            PF_EventExtra draw = ui_->Draw(PF_Window_COMP);
            if (!Check(e.Command(PF_Cmd_EVENT, e.Params().Array(time), nullptr, &draw), "drawing the composition window"))
                return 1;
            RgbaCanvas canvas{rgba, width, height};
            // The composition window uses a pen scaled to the frame, while control bands below use
            // Render's default pen.
            ui_->Render(canvas, RgbaCanvas::PenFor(width, height));
            constexpr int kMargin = 4;
            for (A_long i = 1; i < e.DeclaredCount(); ++i) {
                const PF_ParamDef& d = e.Declared(i);
                // Only parameters with custom controls and a positive size are drawn, inset by
                // kMargin from the band's top-left corner.
                if (!(d.ui_flags & PF_PUI_CONTROL) || d.ui_width <= 0 || d.ui_height <= 0) continue;
                const PF_Rect area{kMargin, kMargin, kMargin + d.ui_width, kMargin + d.ui_height};
                ui_->ClearDrawing();
                draw = ui_->Draw(PF_Window_EFFECT, PF_EA_CONTROL, i, area);
                if (!Check(e.Command(PF_Cmd_EVENT, e.Params().Array(time), nullptr, &draw), "drawing the effect controls"))
                    return 1;
                // A control that drew nothing adds no band.
                if (ui_->Paints().empty() && ui_->Strokes().empty()) continue;
                const int bandHeight = d.ui_height + 2 * kMargin;
                // A band is the control's height plus a margin above and below, opaque grey 50
                // throughout: a 100-pixel control gives a 108-pixel band.
                std::vector<uint8_t> band(static_cast<std::size_t>(width) * bandHeight * 4, 255);
                for (std::size_t k = 0; k < band.size(); k += 4) band[k] = band[k + 1] = band[k + 2] = 50;
                RgbaCanvas strip{band, width, bandHeight};
                ui_->Render(strip);
                rgba.insert(rgba.end(), band.begin(), band.end());
                height += bandHeight;
            }
        }
        shown.height = height;
        shown.rgba.assign(rgba.begin(), rgba.end());
        if (!Write(o_.uiPng, shown)) return 1;
        out_ << "user interface at frame " << time + 1 << " -> " << o_.uiPng << "\n";
        return 0;
    }

    // The frames as the effect's layer, one a time unit; the Make Mask button
    // pressed once; the masks written as JSON and drawn over every frame.
    int MakeMasks(const std::vector<std::pair<std::string, std::string>>& frames) {
        AeEffectHost& e = *effect_;
        std::string error;
        A_long button = -1;
        const std::vector<std::string> names = EnglishNames(e);
        // The button is the last checkbox whose English name matches the chosen mode.
        for (A_long i = 1; i < e.DeclaredCount(); ++i)
            if (e.Declared(i).param_type == PF_Param_CHECKBOX &&
                names[static_cast<std::size_t>(i)] ==
                    (o_.makeMasks == "auto" ? "Auto Keyframes/Make Mask" : "Current Frame/Make Mask"))
                button = i;
        if (button < 0) return Fail("the plug-in has no Make Mask button", 2);
        std::vector<PngImage> pictures(frames.size());
        // The worlds must live until the command below has read the layer, because each keyed
        // value points at its world's bytes.
        std::vector<std::unique_ptr<AeWorld>> worlds;
        for (std::size_t n = 0; n < frames.size(); ++n) {
            if (!ReadPng(frames[n].first, pictures[n], &error)) return Fail(error, 1);
            const int depth = o_.depth ? o_.depth : pictures[n].depth;
            worlds.push_back(std::make_unique<AeWorld>(depth == 16 ? AeWorld::Format::Argb64 : AeWorld::Format::Argb32,
                                                       pictures[n].width, pictures[n].height));
            ToWorld(pictures[n], *worlds.back());
            PF_ParamDef layer = e.Params().At(kLayerParam);
            layer.u.ld = worlds.back()->World();
            // Frame n is keyed at time n, so the layer changes once per time unit.
            e.Params().SetKey(kLayerParam, static_cast<A_long>(n), layer);
        }
        PF_InData& in = e.Host().InData();
        // The command runs at time 0, with the frame count as the total time.
        in.current_time = 0;
        in.total_time = static_cast<A_long>(frames.size());
        PF_ParamDef** array = e.Params().Array(0);
        // The button is set on only in the array sent with the command, not in the stored value,
        // so the parameter's own value stays off.
        array[button]->u.bd.value = 1;
        PF_UserChangedParamExtra changed{button};
        const auto t0 = std::chrono::steady_clock::now();
        if (!Check(e.Command(PF_Cmd_USER_CHANGED_PARAM, array, nullptr, &changed), "mask making")) return 1;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        out_ << "masks: " << services_->Masks().size() << " made in " << std::fixed << std::setprecision(1) << ms
             << " ms\n" << std::defaultfloat;
        if (!o_.masksJson.empty()) {
            std::ofstream json(o_.masksJson);
            json << MasksAsJson(*services_);
            // The stream is tested after writing, so a file that could not be opened is reported
            // here too.
            if (!json) return Fail("cannot write " + o_.masksJson, 1);
        }
        for (std::size_t n = 0; n < frames.size(); ++n) {
            // The source at 8 bits with the outlines of the masks at its time.
            // What the masks keep of the frame, and their outlines drawn over it.
            if (frames[n].second.empty()) continue;
            PngImage overlay = pictures[n].AtDepth(8);
            std::vector<uint8_t> rgba(overlay.rgba.begin(), overlay.rgba.end());
            // Frame n's time in the host's time scale, matching the times at which the frames were
            // keyed.
            const A_Time time{static_cast<A_long>(n), in.time_scale};
            // Coverage sets alpha first, and the outlines are drawn afterwards with opaque alpha,
            // so they stay visible outside the kept area.
            FillMaskCoverage(*services_, time, rgba, overlay.width, overlay.height);
            DrawMaskOutlines(*services_, time, rgba, overlay.width, overlay.height,
                             RgbaCanvas::PenFor(overlay.width, overlay.height));
            overlay.hadAlpha = true;
            overlay.rgba.assign(rgba.begin(), rgba.end());
            if (!Write(frames[n].second, overlay)) return 1;
            out_ << "frame " << n + 1 << "/" << frames.size() << " " << frames[n].first << " -> " << frames[n].second
                 << ": mask outlines\n";
        }
        // --ui-png is drawn over the first frame, at time 0.
        return ui_ ? DrawUi(pictures.front(), 0) : 0;
    }
    static constexpr A_long kLayerParam = 0;

    const Options& o_;
    std::ostream& out_;
    std::ostream& err_;
    std::unique_ptr<AeEffectHost> effect_;
    std::unique_ptr<AeEffectServices> services_;
    std::unique_ptr<AeCustomUi> ui_;
    // Counts of messages and message boxes already printed by Check.
    std::size_t shown_ = 0, boxes_ = 0;
};

// Strips white space from both ends; a string of spaces only becomes empty.
std::string Trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    return s.substr(b);
}

}  // namespace

// Switches Language to its first choice only when it holds another one, reads every shown name,
// then restores the choice with a further UI update. The plug-in therefore ends in the state it
// had.
std::vector<std::string> EnglishNames(AeEffectHost& e) {
    // The names follow the plug-in's Language parameter: read them in English.
    const A_long language = LanguageParam(e);
    A_long kept = 0;
    if (language > 0 && e.Params().At(language).u.pd.value != 1) {
        kept = e.Params().At(language).u.pd.value;
        e.Params().At(language).u.pd.value = 1;
        e.UpdateParamsUI();
    }
    std::vector<std::string> plain(static_cast<std::size_t>(e.DeclaredCount()));
    for (A_long i = 0; i < e.DeclaredCount(); ++i) plain[static_cast<std::size_t>(i)] = e.ShownName(i);
    if (kept) {
        e.Params().At(language).u.pd.value = kept;
        e.UpdateParamsUI();
    }
    // A name two settable parameters share is qualified by its group.
    std::vector<std::string> groups(plain.size());
    std::vector<std::string> stack;
    // groups[i] is the innermost open group's name. A group start records its enclosing group
    // before pushing its own, and an unmatched end is ignored.
    for (A_long i = 1; i < e.DeclaredCount(); ++i) {
        const PF_ParamType t = e.Declared(i).param_type;
        if (t == PF_Param_GROUP_END) {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        groups[static_cast<std::size_t>(i)] = stack.empty() ? "" : stack.back();
        if (t == PF_Param_GROUP_START) stack.push_back(plain[static_cast<std::size_t>(i)]);
    }
    std::vector<std::string> names = plain;
    // A settable name is qualified only when another settable parameter shares it and it lies
    // inside a group: two "Hue" sliders in groups Red and Blue become "Red/Hue" and "Blue/Hue",
    // while an ungrouped duplicate keeps its plain name.
    for (std::size_t i = 1; i < plain.size(); ++i) {
        const PF_ParamType t = e.Declared(static_cast<A_long>(i)).param_type;
        if (t == PF_Param_GROUP_START || t == PF_Param_GROUP_END) continue;
        int same = 0;
        for (std::size_t j = 1; j < plain.size(); ++j) {
            const PF_ParamType u = e.Declared(static_cast<A_long>(j)).param_type;
            if (u != PF_Param_GROUP_START && u != PF_Param_GROUP_END && plain[j] == plain[i]) ++same;
        }
        if (same > 1 && !groups[i].empty()) names[i] = groups[i] + "/" + plain[i];
    }
    return names;
}

A_long FindParam(AeEffectHost& e, const std::vector<std::string>& names, const std::string& name, std::string* error) {
    // Every parameter also answers to "Group/Name" with its innermost group.
    std::vector<std::string> stack;
    A_long found = -1;
    // Both the given name and innermost-group/plain-name match, and the last match wins.
    for (A_long i = 1; i < e.DeclaredCount() && static_cast<std::size_t>(i) < names.size(); ++i) {
        const PF_ParamType t = e.Declared(i).param_type;
        const std::string& shown = names[static_cast<std::size_t>(i)];
        if (t == PF_Param_GROUP_END) {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        if (t == PF_Param_GROUP_START) {
            stack.push_back(shown);
            continue;
        }
        // rfind('/') + 1 is 0 without a slash, so plain is then the whole name.
        const std::string plain = shown.substr(shown.rfind('/') + 1);
        if (shown == name || (!stack.empty() && stack.back() + "/" + plain == name)) found = i;
    }
    // With no match, every name that ends in "/" plus the given name is suggested: "Hue" suggests
    // "Red/Hue, Blue/Hue".
    if (found < 0) {
        std::string similar;
        for (std::size_t i = 1; i < names.size(); ++i)
            if (names[i].size() > name.size() && names[i].compare(names[i].size() - name.size(), name.size(), name) == 0 &&
                names[i][names[i].size() - name.size() - 1] == '/')
                similar += (similar.empty() ? "" : ", ") + names[i];
        *error = "no parameter '" + name + "'" +
                 (similar.empty() ? std::string(" (--list-params shows them)") : "; did you mean " + similar + "?");
    }
    return found;
}

bool ApplySetting(AeEffectHost& e, const std::vector<std::string>& names, const std::string& setting,
                  std::string* error) {
    const std::size_t eq = setting.find('=');
    if (eq == std::string::npos) return *error = "--set takes NAME=VALUE, not '" + setting + "'", false;
    // The split is at the first '=', so a value may itself contain one; spaces around the name and
    // the value are dropped.
    const std::string name = Trim(setting.substr(0, eq)), value = Trim(setting.substr(eq + 1));
    const A_long index = FindParam(e, names, name, error);
    if (index < 0) return false;
    PF_ParamDef& d = e.Params().At(index);
    auto bad = [&](const std::string& what) {
        *error = "'" + name + "': " + what;
        return false;
    };
    switch (d.param_type) {
    case PF_Param_FLOAT_SLIDER: {
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        // *end rejects trailing text such as "10px", and isfinite rejects "inf" and "nan". The
        // empty test comes first because strtod of an empty string gives 0.
        if (value.empty() || *end || !std::isfinite(v)) return bad("'" + value + "' is not a number");
        // The slider's valid range, with both ends allowed.
        if (v < d.u.fs_d.valid_min || v > d.u.fs_d.valid_max) {
            std::ostringstream s;
            s << value << " is out of range (" << d.u.fs_d.valid_min << " to " << d.u.fs_d.valid_max << ")";
            return bad(s.str());
        }
        d.u.fs_d.value = v;
        return true;
    }
    case PF_Param_CHECKBOX:
        if (value == "on" || value == "true" || value == "1") d.u.bd.value = 1;
        else if (value == "off" || value == "false" || value == "0") d.u.bd.value = 0;
        else return bad("a checkbox takes on or off, not '" + value + "'");
        return true;
    case PF_Param_COLOR: {
        unsigned r, g, b;
        char tail;
        // Exactly seven characters are required, and %c catches trailing text. "#ff8000" is
        // accepted in either case, while "#ff80" and "#ff8000x" are refused.
        if (value.size() != 7 || std::sscanf(value.c_str(), "#%2x%2x%2x%c", &r, &g, &b, &tail) != 3)
            return bad("a colour is #RRGGBB, not '" + value + "'");
        // The colour is always stored with opaque alpha.
        d.u.cd.value = {255, static_cast<A_u_char>(r), static_cast<A_u_char>(g), static_cast<A_u_char>(b)};
        return true;
    }
    case PF_Param_POPUP: {
        std::vector<std::string> choices;
        std::stringstream s(d.u.pd.names ? d.u.pd.names : "");
        // Choices are the '|'-separated names, and a value matches a choice's text or its 1-based
        // number: in "Low|High", both "High" and "2" give 2.
        for (std::string c; std::getline(s, c, '|');) choices.push_back(c);
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (choices[i] == value || std::to_string(i + 1) == value) {
                d.u.pd.value = static_cast<A_long>(i + 1);
                return true;
            }
        return bad("'" + value + "' is not one of " + (d.u.pd.names ? d.u.pd.names : ""));
    }
    default: return bad("this parameter cannot be set");
    }
}

int RunAeFrontEnd(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options o;
    std::string error;
    if (!ParseArgs(args, o, &error)) {
        // Option errors exit with 2, before any plug-in is loaded.
        err << "aehost: " << error << " (--help shows the options)\n";
        return 2;
    }
    if (o.help) {
        out << kUsage;
        return 0;
    }
    return Run(o, out, err).Go();
}
