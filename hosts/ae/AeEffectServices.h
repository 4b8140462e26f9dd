// The effect as the host's project knows it: whether it is switched on, the
// dynamic flags of its parameter streams (hidden controls), the custom user
// interface it registered, the render requests it made, the sequence data the
// host saves with a project and hands back on reopening, and the masks of the
// layer the effect is applied to: in order, each with its name, mode and
// outline stream, which holds a value and keyframes (time as value and scale,
// the vertices, open or closed). Installs the interface registration callback,
// "AEGP PF Interface Suite" 1, "AEGP Effect Suite" 2, "AEGP Stream Suite" 7,
// "AEGP Dynamic Stream Suite" 2, "AEGP Keyframe Suite" 3, "AEGP Layer Mask
// Suite" 5, "AEGP Mask Outline Suite" 3 and "AE Plugin Helper Suite2" 2 into a
// host for its lifetime. Effect, stream, mask and value handles are counted so
// that a test sees every one disposed of; every call can be made to fail.
#pragma once
#include "AEGP_Suites.h"
#include "AE_EffectUI.h"
#include "AeHost.h"
#include "AeParams.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AeEffectServices {
public:
    // A stream index outside the effect's parameters (`params`, the input layer
    // included) is refused.
    AeEffectServices(AeHost& host, AeParams& params);
    ~AeEffectServices();
    AeEffectServices(const AeEffectServices&) = delete;
    AeEffectServices& operator=(const AeEffectServices&) = delete;

    // ---- the effect's state ----
    void SetActive(bool on) { active_ = on; }
    bool Hidden(A_long index) const;
    AEGP_DynStreamFlags DynamicFlags(A_long index) const;
    int RenderRequests() const { return render_requests_; }
    // Progress the effect reported, (count, total) in order.
    const std::vector<std::pair<A_long, A_long>>& Progress() const { return progress_; }
    // Called at every progress report (a test's way into the middle of a run).
    void SetProgressHook(std::function<void()> hook) { progress_hook_ = std::move(hook); }
    // The cursor the effect last asked for (-1: none).
    A_long Cursor() const { return cursor_; }
    // The custom interface registered at parameter set-up.
    int UiRegistrations() const { return ui_registrations_; }
    const PF_CustomUIInfo& Ui() const { return ui_; }
    // Plug-in id of the last AEGP effect call.
    AEGP_PluginID LastPluginId() const { return last_plugin_id_; }

    // ---- the layer's masks ----
    struct Outline {
        std::vector<AEGP_MaskVertex> vertices;
        bool open = true;
    };
    struct Keyframe {
        A_Time time;
        Outline outline;
    };
    struct Mask {
        std::string name;
        AEGP_MaskMode mode = AEGP_MaskMode_ADD;
        bool invert = false, rotoBezier = false;
        Outline value;                // the outline where no keyframe decides
        std::vector<Keyframe> keys;  // in time order
    };
    const std::vector<std::shared_ptr<Mask>>& Masks() const { return masks_; }
    // A mask made by the user before the effect runs.
    void AddMask(const Mask& mask) { masks_.push_back(std::make_shared<Mask>(mask)); }
    // Equal instants whatever their scales.
    static bool SameTime(const A_Time& a, const A_Time& b);

    // ---- accounting ----
    int LiveEffects() const { return static_cast<int>(effects_.size()); }
    int LiveStreams() const { return static_cast<int>(streams_.size()); }
    int LiveMaskHandles() const { return static_cast<int>(mask_refs_.size()); }
    int LiveValues() const { return static_cast<int>(outlines_.size()); }
    int BadHandles() const { return bad_handles_; }  // disposals or uses of handles not live

    // ---- fault injection ----
    enum class Op {
        NewEffect,
        EffectFlags,
        DisposeEffect,
        NewStream,
        DisposeStream,
        SetDynamicFlag,
        RequestRender,
        RegisterUi,
        EffectLayer,
        MaskCount,
        MaskByIndex,
        DisposeMask,
        MaskName,
        SetMaskName,
        SetMaskInvert,
        SetMaskMode,
        SetMaskRoto,
        CreateMask,
        DeleteMask,
        MaskStream,
        StreamValue,
        DisposeValue,
        SetStreamValue,
        KeyCount,
        KeyTime,
        InsertKey,
        KeyValue,
        SetKeyValue,
        CreateVertex,
        SetOutlineOpen,
        GetVertex,
        SetVertex,
        SegmentCount,
        Progress,
    };
    // The n-th call of `op` from now (1 = the next) returns `code`. A dispose
    // made to fail takes its handle back all the same: the failure is reported,
    // and nothing is left that the plug-in could dispose of again.
    void FailNth(Op op, int n, A_Err code);
    int Calls(Op op) const;

    // ---- sequence data saved with a project ----
    // The bytes of a sequence-data handle as the host writes them into a project
    // (the effect asked for no flattening, so the record is saved as it is).
    static std::vector<uint8_t> SaveSequenceData(AeHost& host, PF_Handle h);
    // A new handle holding saved bytes, as the host makes it when a project is reopened.
    static PF_Handle LoadSequenceData(AeHost& host, const std::vector<uint8_t>& bytes);

private:
    friend struct AeEffectCallbacks;
    struct StreamTarget {
        A_long index = -1;           // a parameter's stream
        std::shared_ptr<Mask> mask;  // or a mask's outline stream
    };

    A_Err Count(Op op);
    AEGP_StreamRefH NewStream(StreamTarget target);
    AEGP_MaskRefH NewMaskRef(std::shared_ptr<Mask> mask);
    AEGP_MaskOutlineValH NewOutline(const Outline& outline);
    Mask* MaskOf(AEGP_StreamRefH stream);
    Outline* OutlineOf(AEGP_MaskOutlineValH h);

    AeHost& host_;
    AeParams& params_;
    PF_CustomUIInfo ui_{};
    int ui_registrations_ = 0;
    bool active_ = true;
    std::map<A_long, AEGP_DynStreamFlags> dyn_flags_;
    std::set<AEGP_EffectRefH> effects_;
    std::map<AEGP_StreamRefH, StreamTarget> streams_;
    std::vector<std::shared_ptr<Mask>> masks_;
    std::map<AEGP_MaskRefH, std::shared_ptr<Mask>> mask_refs_;
    std::map<AEGP_MaskOutlineValH, Outline> outlines_;
    std::uintptr_t next_id_ = 0x1000;
    int render_requests_ = 0, bad_handles_ = 0;
    AEGP_PluginID last_plugin_id_ = 0;
    std::map<Op, int> calls_;
    std::map<Op, std::pair<int, A_Err>> fail_;

    AEGP_PFInterfaceSuite1 pf_interface_{};
    AEGP_EffectSuite2 effect_suite_{};
    AEGP_StreamSuite7 stream_suite_{};
    AEGP_DynamicStreamSuite2 dyn_suite_{};
    AEGP_KeyframeSuite3 key_suite_{};
    AEGP_LayerMaskSuite5 mask_suite_{};
    AEGP_MaskOutlineSuite3 outline_suite_{};
    AEGP_PluginHelperSuite2_2 helper_suite_{};
    PFAppSuite6 app_suite_{};
    std::vector<std::pair<A_long, A_long>> progress_;
    std::function<void()> progress_hook_;
    A_long cursor_ = -1;
    AeEffectServices* previous_;
};
