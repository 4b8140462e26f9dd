// The alpha matte's settings as the After Effects effect converts them from its
// parameters, and the object that reads them for one frame.
#pragma once
#include "AE_Effect.h"
#include "MatteTypes.h"

#include <cstdint>

// Indexes of the effect's parameter list (index 0 is the input layer).
enum MatteParamIndex : A_long {
    kParamLayer = 0,
    kParamLanguage = 1,
    kParamSelect = 2,
    kParamView = 4,
    kParamMatting = 5,
    kParamKeyColor = 6,
    kParamScreenArea = 7,
    kParamKeyingThreshold = 8,
    kParamExpandMask = 9,
    kParamFgObjectCount = 10,
    kParamBlockSize = 11,
    kParamMmView = 14,
    kParamMmKeyColor = 15,
    kParamMmScreenArea = 16,
    kParamMmKeyingThreshold = 17,
    kParamMmExpandMask = 18,
    kParamMmFgObjectCount = 19,
    kParamMmBlockSize = 20,
    kParamVertexCount = 22,
    kParamMakeKeyframe = 23,
    kParamStart = 28,
    kParamStop = 29,
    kParamFrameStep = 30,
    kMatteParamCount = 35,
};

enum MatteSelect : int32_t { kSelectAutoClip = 1, kSelectMaskMaker = 2 };
enum MatteView : int32_t { kViewSource = 1, kViewMatte = 2, kViewResult = 3 };
enum MatteMatting : int32_t { kMattingFromRGB = 1, kMattingFromAlpha = 2 };

struct MatteColor { float alpha, red, green, blue; };  // 0..1

// A slider's declared range and default. The host keeps what a user drags
// inside the range, but saved projects and scripts can hold any number.
struct SliderRange {
    double min, max, dflt;
};
// The counts the mask maker loops over (objects, vertices of each outline).
constexpr SliderRange kFgObjectCountRange{1, 10, 1};
constexpr SliderRange kVertexCountRange{6, 100, 20};

struct MatteParamValues {
    PF_LayerDef inputLayer;
    int32_t select;
    int32_t view;
    int32_t matting;
    MatteColor keyColor;
    double blockSize;
    double keyingThreshold;
    double screenArea;
    int32_t fgObjectCount;
    double expandMask;
    int32_t mmView;
    MatteColor mmKeyColor;
    double mmBlockSize;
    double mmKeyingThreshold;
    double mmScreenArea;
    int32_t mmFgObjectCount;
    double mmExpandMask;
    int32_t vertexCount;
    double start;  // fraction of the layer, percent / 100
    double stop;
    int32_t frameStep;
    int32_t language;  // 1 English, 2 Japanese
};

// The set the judge uses: Select 1 the Auto Clip set, any other value the Mask Maker set.
JudgeSettings JudgeSettingsOf(const MatteParamValues& v);

// Key-colour bytes A, R, G, B (A = 0) of a colour, each channel × 255 truncated.
void KeyColorBytes(const MatteColor& c, uint8_t out_argb[4]);

// The parameters of one alpha-matte frame.
class CMortavineParams {
public:
    static constexpr int kRecordCount = 23;
    // Parameter index of each record, in record order.
    static const A_long kRecordIndex[kRecordCount];

    explicit CMortavineParams(PF_InData* in_data) : pInData(in_data) {}
    virtual ~CMortavineParams();
    CMortavineParams(const CMortavineParams&) = delete;
    CMortavineParams& operator=(const CMortavineParams&) = delete;

    // Checks the parameters out at `time` (and the layer when asked) and fills
    // `values`; `layerMissing` is set when the layer was asked for and came
    // without pixels. Returns the first failing checkout's code (or the key
    // colour's), 0 when every value came: after a failure the values are
    // incomplete and must not be rendered with. Throws 516 without host services.
    PF_Err Checkout(bool& layerMissing, A_long time, bool withLayer);
    void Checkin();
    // Fills `values` from the array a command carries, checking nothing out.
    // Throws 516 without host services or the colour suite.
    void ReadFromParams(PF_ParamDef* params[]);

    PF_InData* pInData;
    A_Boolean bCheckedOut = 0;
    MatteParamValues values{};
    A_Boolean bLayerValid = 0;
    PF_ParamDef records[kRecordCount]{};

private:
    // Which records the host actually gave: only those are checked in, so a
    // failed checkout never unbalances the host's count.
    bool m_held[kRecordCount]{};
};
