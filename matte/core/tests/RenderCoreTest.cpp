/*
 * Exercises RenderCore and the host-neutral RenderAutoClip against a simulated effects host whose
 * handle, lock, suite and copy calls can be counted or made to fail. The Render fixture sets up
 * sequence data and the settings for one render. Its destructor checks that every handle and suite
 * the render took has been given back. Most tests paint a 64 x 48 green screen with a warm
 * rectangle, compare the output alpha, drawn as '#' and '.' rows, with ObjectDrawing, and then
 * look at the two preview entries in the sequence data.
 */
#include "AeHost.h"
#include "AeWorlds.h"
#include "MatteCoreNeutral.h"
#include "MatteTestUtil.h"
#include "RenderCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Opaque pure green in PF_Pixel's alpha, red, green, blue order; the key set in Render has the
// same components on a 0..1 scale.
constexpr PF_Pixel kGreen{255, 0, 255, 0};
// The object's colour; its red of 200 is what the tests look for to see that colours pass through.
constexpr PF_Pixel kWarm{255, 200, 100, 50};

// The host with worlds, a sequence-data handle and the settings of one render.
struct Render {
    // The sequence data lives in a host handle that is sized for MatteSequenceData, locked and
    // value-initialised in place, so seq points into host memory until the destructor disposes of
    // the handle. current_time 7 is the time the first render stamps on previewA.
    explicit Render(AeHost::App app = AeHost::App::AfterEffects) : host(app), worlds(host), params(&host.InData()) {
        const void* s = nullptr;
        host.InData().pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion2, &s);
        hs = static_cast<const PF_HandleSuite2*>(s);
        seqHandle = hs->host_new_handle(sizeof(MatteSequenceData));
        seq = new (hs->host_lock_handle(seqHandle)) MatteSequenceData{};
        // An empty entry reads back with time -1, which the tests use to tell that no preview was
        // stored.
        seq->previewA = seq->previewB = kEmptyPreview;
        host.OutData().sequence_data = seqHandle;
        host.InData().current_time = 7;
        MatteParamValues& v = params.values;
        v.select = kSelectAutoClip;
        v.view = kViewResult;
        v.matting = kMattingFromRGB;
        v.keyColor = {1, 0, 1, 0};
        // 8-pixel blocks cut the 64 x 48 picture into an 8 x 6 grid.
        v.blockSize = 8;
        v.keyingThreshold = 127;
        v.screenArea = 50;
        v.fgObjectCount = 1;
        v.expandMask = 0;
    }
    // ClearPreview runs while seq still points into the handle, so it must come before the
    // dispose. The two checks make every test fail if the render kept a handle or a suite.
    ~Render() {
        ClearPreview(seq->previewA);
        ClearPreview(seq->previewB);
        hs->host_dispose_handle(seqHandle);
        host.InData().pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
        EXPECT_EQ(host.LiveHandles(), 0u);
        EXPECT_EQ(host.SuitesHeld(), 0);
    }
    // Passes the fixture's in_data, out_data and params together with the two worlds, and returns
    // RenderCore's error code.
    PF_Err Run(AeWorld& in, AeWorld& out) {
        return RenderCore(&host.InData(), &in.World(), params, &host.OutData(), &out.World());
    }

    // Declared first because members are built in declaration order and both worlds and params are
    // built from the host.
    AeHost host;
    AeWorldServices worlds;
    CMortavineParams params;
    const PF_HandleSuite2* hs;
    PF_Handle seqHandle;
    MatteSequenceData* seq;
};

// 64 x 48 pixels: green screen with a warm object over blocks 2..4 x 2..3 (8-pixel blocks).
bool InObject(int x, int y) { return x >= 16 && x < 40 && y >= 16 && y < 32; }

// Fills every pixel of a 64 x 48 8-bit world: kWarm where inside says so, kGreen elsewhere.
void Paint8(AeWorld& w, bool (*inside)(int, int)) {
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) w.P8(x, y) = inside(x, y) ? kWarm : kGreen;
}
// 8-bit values as a 16-bit world holds them, so that the 8-bit copy gives them back.
uint16_t Up(uint8_t v) { return static_cast<uint16_t>(v == 255 ? 32768 : v << 7); }
// Writes the same picture as Paint8(w, InObject) into a 16-bit world, with each channel passed
// through Up, so 255 becomes 32768 and 200 becomes 25600.
void Paint16(AeWorld& w) {
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const PF_Pixel p = InObject(x, y) ? kWarm : kGreen;
            w.P16(x, y) = {Up(p.alpha), Up(p.red), Up(p.green), Up(p.blue)};
        }
}

// The expected matte: '#' for the 24 x 16 object pixels and '.' for the rest, one string per row.
Drawing ObjectDrawing() {
    Drawing d;
    for (int y = 0; y < 48; ++y) {
        std::string row;
        for (int x = 0; x < 64; ++x) row += InObject(x, y) ? '#' : '.';
        d.push_back(row);
    }
    return d;
}

// The last argument is the alpha byte's offset within a pixel: 0 for these ARGB worlds, 3 for the
// B, G, R, A buffers further down.
Drawing Alpha8(AeWorld& w) {
    return AlphaDrawing(static_cast<uint8_t*>(w.World().data), w.World().rowbytes, 64, 48, 0);
}

TEST(RenderCore, EightBitMatteWithPaddingAndOrigins) {
    Render r;
    // Input rows carry 12 bytes of padding and output rows 4, and both worlds sit at origin (5,
    // 3).
    AeWorld in(AeWorld::Format::Argb32, 64, 48, 12, {5, 3}), out(AeWorld::Format::Argb32, 64, 48, 4, {5, 3});
    Paint8(in, InObject);
    // Marks 4 padding bytes of row 10; the check below finds them unchanged only if the render
    // writes nothing past a row's 64 pixels.
    std::memset(out.Padding(10), 0xEE, 4);
    ASSERT_EQ(r.Run(in, out), PF_Err_NONE);
    EXPECT_EQ(Alpha8(out), ObjectDrawing());
    EXPECT_EQ(out.P8(0, 0).green, 255);  // colours are the input's
    EXPECT_EQ(out.P8(20, 20).red, 200);
    EXPECT_EQ(out.Padding(10)[3], 0xEE);
    EXPECT_EQ(r.seq->renderValues.blockSize, 8);
    // Every block of the 8 x 6 grid is in the sheet (k = 6 background cells).
    EXPECT_EQ(r.seq->previewA.time, 7);
    // The rectangle is in world coordinates with inclusive edges: 5 + 63 = 68 and 3 + 47 = 50.
    EXPECT_EQ((MatteRect{r.seq->previewA.left, r.seq->previewA.top, r.seq->previewA.right, r.seq->previewA.bottom}),
              (MatteRect{5, 3, 68, 50}));
    EXPECT_EQ(r.seq->previewB.time, -1);

    // A second render at time 9 moves the time-7 entry into previewB and puts the new entry in
    // previewA.
    r.host.InData().current_time = 9;
    ASSERT_EQ(r.Run(in, out), PF_Err_NONE);
    EXPECT_EQ(r.seq->previewA.time, 9);
    EXPECT_EQ(r.seq->previewB.time, 7);
    EXPECT_EQ(r.host.LiveHandles(), 1u);  // only the sequence data
}

// A host may draw an instance's preview on one thread while it renders the
// instance on another: the render replaces the entries only under the lock
// that the readers hold.
TEST(RenderCore, ThePreviewRotationWaitsForItsReaders) {
    Render r;
    AeWorld in(AeWorld::Format::Argb32, 64, 48), out(AeWorld::Format::Argb32, 64, 48);
    Paint8(in, InObject);
    std::atomic<bool> held{false}, released{false};
    // The reader stands in for a thread drawing the preview, holding PreviewMutex for 50 ms.
    std::thread reader([&] {
        std::lock_guard<std::mutex> guard(PreviewMutex());
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
    });
    while (!held) std::this_thread::yield();
    // The render starts only once the lock is held, so released being true afterwards shows that
    // the render waited for the reader.
    ASSERT_EQ(r.Run(in, out), PF_Err_NONE);
    EXPECT_TRUE(released);
    reader.join();
    EXPECT_EQ(r.seq->previewA.time, 7);
}

TEST(RenderCore, MatteViewIsGreyOfTheAlpha) {
    Render r;
    r.params.values.view = kViewMatte;
    AeWorld in(AeWorld::Format::Argb32, 64, 48), out(AeWorld::Format::Argb32, 64, 48);
    Paint8(in, InObject);
    ASSERT_EQ(r.Run(in, out), PF_Err_NONE);
    // The Matte view writes alpha as grey at full opacity: white over the object and opaque black
    // over the screen.
    const PF_Pixel white{255, 255, 255, 255}, black{255, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&out.P8(20, 20), &white, 4), 0);
    EXPECT_EQ(std::memcmp(&out.P8(2, 2), &black, 4), 0);
}

TEST(RenderCore, SixteenBitAndHostNeutralFormsGiveTheSameCells) {
    Render r;
    // Only the input has row padding, 8 bytes.
    AeWorld in(AeWorld::Format::Argb64, 64, 48, 8), out(AeWorld::Format::Argb64, 64, 48);
    Paint16(in);
    ASSERT_EQ(r.Run(in, out), PF_Err_NONE);
    // The 16-bit input goes through exactly one transform copy in the world services.
    EXPECT_EQ(r.worlds.TransformCopies(), 1);
    Drawing d;
    for (int y = 0; y < 48; ++y) {
        std::string row;
        for (int x = 0; x < 64; ++x) {
            const uint16_t a = out.P16(x, y).alpha;
            row += a == 32768 ? '#' : a == 0 ? '.' : '?';  // opaque stays 32768
            // Colour keeps the 16-bit input's value rather than coming back from 8 bits.
            EXPECT_EQ(out.P16(x, y).red, in.P16(x, y).red);
        }
        d.push_back(row);
    }
    EXPECT_EQ(d, ObjectDrawing());

    // The host-neutral form on B, G, R, A pixels of the same picture.
    std::vector<uint8_t> src(64 * 48 * 4), dst(64 * 48 * 4);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const PF_Pixel p = InObject(x, y) ? kWarm : kGreen;
            uint8_t* q = &src[static_cast<size_t>((y * 64 + x) * 4)];
            // The same pixels in B, G, R, A byte order, in rows of 64 * 4 = 256 bytes.
            q[0] = p.blue, q[1] = p.green, q[2] = p.red, q[3] = p.alpha;
        }
    const MatteImageDesc inD{src.data(), 256, 64, 48, 0, 0}, outD{dst.data(), 256, 64, 48, 0, 0};
    // Given in the order RenderMortavineFrame fills them: select 1, matting 1 (key colour), then
    // block size 8, threshold 127, screen area 50, one object and no mask expansion. The second
    // set stays zero.
    const MatteCoreParams p{1, 1, {{8, 127, 50, 1, 0}, {}}};
    // The key is in pixel byte order as well: B 0, G 255, R 0.
    const uint8_t key[4] = {0, 255, 0, 0};
    MatteRect sheet{};
    ASSERT_TRUE(RenderAutoClip(outD, sheet, inD, p, key, 1.0, nullptr));
    EXPECT_EQ(AlphaDrawing(dst.data(), 256, 64, 48, 3), ObjectDrawing());
    // The sheet covers the whole picture, with inclusive edges 63 and 47.
    EXPECT_EQ(sheet, (MatteRect{0, 0, 63, 47}));
}

TEST(RenderCore, SixteenBitViewsWriteBack) {
    struct Case { int32_t select, view; uint16_t in, expectedColour, expectedAlpha; };
    const Case cases[] = {
        {kSelectAutoClip, kViewResult, 12345, 12345, 32768},  // colour keeps its 16 bits, alpha requantised
        {kSelectMaskMaker, kViewMatte, 16384, 16448, 32768},  // 128 of 255 spread over 0..32768
        {kSelectMaskMaker, kViewMatte, 1000, 900, 32768},     // 7 of 255
        {kSelectMaskMaker, kViewSource, 1000, 1000, 32768},
    };
    // Each case gets a fresh fixture, so the destructor's handle and suite checks run for every
    // case.
    for (const Case& c : cases) {
        Render r;
        r.params.values.select = c.select;
        r.params.values.view = c.view;
        r.params.values.matting = kMattingFromAlpha;
        AeWorld in(AeWorld::Format::Argb64, 16, 16), out(AeWorld::Format::Argb64, 16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) in.P16(x, y) = {32768, c.in, c.in, c.in};
        ASSERT_EQ(r.Run(in, out), PF_Err_NONE);
        EXPECT_EQ(out.P16(3, 3).green, c.expectedColour) << c.in;
        EXPECT_EQ(out.P16(3, 3).alpha, c.expectedAlpha) << c.in;
    }
}

TEST(RenderCore, HalfResolutionPreviewInFullResolutionPixels) {
    Render r;
    // Half resolution on both axes.
    r.host.InData().downsample_x = {1, 2};
    r.host.InData().downsample_y = {1, 2};
    r.params.values.blockSize = 16;  // 8-pixel blocks at half resolution
    r.params.values.screenArea = 90;
    AeWorld in(AeWorld::Format::Argb32, 64, 48), out(AeWorld::Format::Argb32, 64, 48);
    // Only x 0..23 is warm, so at half resolution block columns 0..2 hold the object.
    Paint8(in, [](int x, int) { return x < 24; });  // background from block column 3 on
    ASSERT_EQ(r.Run(in, out), PF_Err_NONE);
    const PreviewCacheEntry& a = r.seq->previewA;
    // The half-resolution span x 24..63, y 0..47 doubled into full-resolution pixels gives 48..126
    // and 0..94.
    EXPECT_EQ((MatteRect{a.left, a.top, a.right, a.bottom}), (MatteRect{48, 0, 126, 94}));
}

TEST(RenderCore, NoMatteWhereItDoesNotApply) {
    struct Case {
        const char* what;
        int32_t view, matting;
        MatteColor key;
        PF_Point outOrigin;
        int copies;
    };
    const Case cases[] = {
        {"worlds apart", kViewResult, kMattingFromRGB, {1, 0, 1, 0}, {200, 200}, 1},
        {"view source", kViewSource, kMattingFromRGB, {1, 0, 1, 0}, {0, 0}, 1},
        {"black key", kViewResult, kMattingFromRGB, {1, 0, 0, 0}, {0, 0}, 0},
        {"opaque alpha", kViewResult, kMattingFromAlpha, {1, 0, 1, 0}, {0, 0}, 0},
    };
    // Where copies is 1, the render only copies the input and stores no preview. Where it is 0,
    // the render runs and stamps previewA with time 7, and the output it writes still equals the
    // input.
    for (const Case& c : cases) {
        Render r;
        r.params.values.view = c.view;
        r.params.values.matting = c.matting;
        r.params.values.keyColor = c.key;
        // In "worlds apart" the output sits at (200, 200), clear of the 64 x 48 input at the
        // origin.
        AeWorld in(AeWorld::Format::Argb32, 64, 48), out(AeWorld::Format::Argb32, 64, 48, 0, c.outOrigin);
        Paint8(in, InObject);
        ASSERT_EQ(r.Run(in, out), PF_Err_NONE) << c.what;
        // Compares the 64 pixels of each row and leaves the padding out.
        for (int y = 0; y < 48; ++y)
            ASSERT_EQ(std::memcmp(&in.P8(0, y), &out.P8(0, y), 64 * 4), 0) << c.what << " row " << y;
        EXPECT_EQ(r.worlds.UtilsCopies(), c.copies) << c.what;
        EXPECT_EQ(r.seq->previewA.time, c.copies ? -1 : 7) << c.what;
    }
}

TEST(RenderCore, HostFailuresGiveTheirCodes) {
    {
        Render r;
        // Without the world suite the render fails and asks the host to show its message.
        r.host.RemoveSuite(kPFWorldSuite, kPFWorldSuiteVersion2);
        AeWorld in(AeWorld::Format::Argb32, 8, 8), out(AeWorld::Format::Argb32, 8, 8);
        EXPECT_EQ(r.Run(in, out), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_TRUE(r.host.OutData().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        EXPECT_STREQ(r.host.OutData().return_msg, "Couldn't load suite.");
    }
    {
        Render r;
        // With no sequence data the render reports a damaged struct but still copies the input to
        // the output.
        r.host.OutData().sequence_data = nullptr;
        AeWorld in(AeWorld::Format::Argb32, 8, 8), out(AeWorld::Format::Argb32, 8, 8);
        in.P8(1, 1) = kWarm;
        EXPECT_EQ(r.Run(in, out), PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_EQ(out.P8(1, 1).red, 200);  // the input copied
        r.host.OutData().sequence_data = r.seqHandle;
    }
    // Neither 128-bit ARGB worlds nor 8-bit BGRA worlds are rendered.
    for (AeWorld::Format f : {AeWorld::Format::Argb128, AeWorld::Format::Bgra32}) {
        Render r;
        AeWorld in(f, 8, 8), out(f, 8, 8);
        EXPECT_EQ(r.Run(in, out), PF_Err_BAD_CALLBACK_PARAM);
    }
    {
        Render r;
        // The transform copy's own error code comes back unchanged, nothing is drawn and no
        // preview is stored.
        r.worlds.FailTransformCopy(PF_Err_INVALID_INDEX);
        AeWorld in(AeWorld::Format::Argb64, 8, 8), out(AeWorld::Format::Argb64, 8, 8);
        in.P16(0, 0).alpha = 32768;
        EXPECT_EQ(r.Run(in, out), PF_Err_INVALID_INDEX);
        EXPECT_EQ(out.P16(0, 0).alpha, 0);  // nothing drawn over the failed copy
        EXPECT_EQ(r.seq->previewA.time, -1);
    }
    {
        // In Premiere mode a failed utils copy stops the render before any transform copy is made.
        Render r(AeHost::App::Premiere);
        r.worlds.FailUtilsCopy(PF_Err_OUT_OF_MEMORY);
        AeWorld in(AeWorld::Format::Argb64, 8, 8), out(AeWorld::Format::Argb64, 8, 8);
        EXPECT_EQ(r.Run(in, out), PF_Err_OUT_OF_MEMORY);
        EXPECT_EQ(r.worlds.TransformCopies(), 0);
    }
    {
        Render r;
        AeWorld in(AeWorld::Format::Argb32, 8, 8), out(AeWorld::Format::Argb32, 8, 8);
        SPBasicSuite* basic = r.host.InData().pica_basicP;
        // With suite access gone, Run throws the host's A_long code instead of returning it.
        // pica_basicP is put back afterwards so the destructor can release the fixture's suite.
        r.host.RemoveSuiteAccess();
        EXPECT_THROW(r.Run(in, out), A_long);
        r.host.InData().pica_basicP = basic;
    }
}

TEST(RenderCore, NoMemoryAtAnyAllocationLeaksNothing) {
    for (AeWorld::Format f : {AeWorld::Format::Argb32, AeWorld::Format::Argb64}) {
        for (bool lock : {false, true}) {
            bool done = false;
            // For each format, and for failing locks or failing new handles, the n-th such call
            // fails for n = 1, 2, ... until a render succeeds, that is, until n passes the
            // render's last call of that kind.
            for (int n = 1; n < 40 && !done; ++n) {
                Render r;
                AeWorld in(f, 64, 48), out(f, 64, 48);
                if (f == AeWorld::Format::Argb32) Paint8(in, InObject); else Paint16(in);
                lock ? r.host.FailNthLock(n) : r.host.FailNthNewHandle(n);
                try {
                    done = r.Run(in, out) == PF_Err_NONE;
                } catch (A_long code) {
                    EXPECT_EQ(code, PF_Err_OUT_OF_MEMORY) << n;
                }
                EXPECT_EQ(r.host.LiveHandles(), 1u) << n;  // the sequence data alone
                EXPECT_EQ(r.host.SuitesHeld(), 1) << n;    // the fixture's own
            }
            EXPECT_TRUE(done);
        }
    }
}

TEST(RenderCore, HostNeutralFailuresReturnFalse) {
    std::vector<uint8_t> src(32 * 32 * 4, 200), dst(32 * 32 * 4);
    const MatteImageDesc inD{src.data(), 128, 32, 32, 0, 0}, outD{dst.data(), 128, 32, 32, 0, 0};
    const MatteCoreParams p{1, 1, {{8, 127, 50, 1, 10}, {}}};
    const uint8_t key[4] = {0, 255, 0, 0};
    MatteRect sheet{};
    bool done = false;
    // The same search over the core's own allocator: every failed run must have freed everything
    // it took.
    for (int n = 1; n < 20 && !done; ++n) {
        CountingAllocator alloc;
        alloc.failAt = n;
        done = RenderAutoClip(outD, sheet, inD, p, key, 1.0, &alloc);
        EXPECT_EQ(alloc.live, 0) << n;
    }
    EXPECT_TRUE(done);
    // Descriptors that cannot be images.
    const MatteImageDesc shortRows{src.data(), 64, 32, 32, 0, 0}, none{nullptr, 128, 32, 32, 0, 0};
    // 64-byte rows cannot hold 32 four-byte pixels.
    EXPECT_FALSE(RenderAutoClip(outD, sheet, shortRows, p, key, 1.0, nullptr));
    EXPECT_FALSE(RenderAutoClip(none, sheet, inD, p, key, 1.0, nullptr));
}

TEST(RenderCore, HostNeutralImagesPlacedAtTheInt32Limit) {
    // Matted from alpha: a faint background round an opaque 16 x 16 square.
    std::vector<uint8_t> src(32 * 32 * 4, 90), dst(32 * 32 * 4, 7);
    for (size_t i = 0; i < 32 * 32; ++i) {
        const size_t x = i % 32, y = i / 32;
        // Alpha is 255 inside x, y 8..23 and 100 outside.
        src[i * 4 + 3] = x >= 8 && x < 24 && y >= 8 && y < 24 ? 255 : 100;
    }
    // Matting 2 is matting from alpha, as in RenderMortavineFrame's mapping.
    const MatteCoreParams p{1, 2, {{8, 127, 50, 1, 0}, {}}};
    const uint8_t key[4] = {0, 255, 0, 0};
    MatteRect sheet{};
    // Positions past the limit: refused before anything is written.
    for (const auto& [x, y] : {std::pair{INT32_MAX - 31, 0}, std::pair{0, INT32_MAX - 16}}) {
        // x + width = INT32_MAX - 31 + 32 and y + height = INT32_MAX - 16 + 32 both exceed
        // INT32_MAX.
        const MatteImageDesc inD{src.data(), 128, 32, 32, x, y}, outD{dst.data(), 128, 32, 32, x, y};
        EXPECT_FALSE(RenderAutoClip(outD, sheet, inD, p, key, 1.0, nullptr)) << x << " " << y;
        EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 7));
    }
    // The last pixel on the limit: matted as anywhere else.
    const MatteImageDesc edge{src.data(), 128, 32, 32, INT32_MAX - 32, INT32_MAX - 32};
    // Here INT32_MAX - 32 + 32 = INT32_MAX exactly, so the right and bottom edges still fit.
    ASSERT_TRUE(RenderAutoClip({dst.data(), 128, 32, 32, INT32_MAX - 32, INT32_MAX - 32}, sheet, edge, p, key, 1.0,
                               nullptr));
    // Pixel (0, 0) is background, so its alpha is cleared.
    EXPECT_EQ(dst[3], 0);
    // Pixel (16, 16), inside the square, stays opaque.
    EXPECT_EQ(dst[(16 * 32 + 16) * 4 + 3], 255);
    // An output as far from the judged grid as can be: copied, nothing cleared.
    ASSERT_TRUE(RenderAutoClip({dst.data(), 128, 32, 32, INT32_MIN, INT32_MIN}, sheet, edge, p, key, 1.0, nullptr));
    // The output is a plain copy of the input, alpha bytes 100 and 255 included.
    EXPECT_EQ(dst, src);
}

}  // namespace
