// The interfaces of the video-filter API, in slot order. Slots count the three of
// IUnknown; a slot whose operation nobody here calls is kept as a placeholder so
// that every later slot sits where the other side expects it.
#pragma once

#include "cts_com.h"

struct CtsLineRange {
    std::int32_t offset;
    std::int32_t step;
};
struct CtsRect {
    std::int32_t left, top, right, bottom;  // right and bottom exclusive
};

struct ICtsParameterBuffer;
struct ICtsPlugInRenderer;

// ---- host side ----------------------------------------------------------------------------------

struct ICtsPlugInServiceFactory : IUnknown {
    // owner null and owner data 0 at start-up, else the filter's renderer and its host data.
    virtual HRESULT CreateService(IUnknown* owner, std::uintptr_t ownerData, const IID& iid, void** out) = 0;  // 3
    virtual HRESULT Reserved4() = 0;                                                                     // 4
    virtual HRESULT CreateBuffer(ICtsParameterBuffer** out) = 0;                                         // 5
};

struct ICtsPlugInRegistrar : IUnknown {
    virtual HRESULT RegisterPlugIn(IUnknown* info) = 0;  // 3
};

struct ICtsRenderContextService : IUnknown {
    // mode 3 binds the host object; (0, null, 0) unbinds.
    virtual HRESULT BindContext(std::int32_t mode, IUnknown* hostObject, std::intptr_t value) = 0;  // 3
    // The host may change the pair.
    virtual HRESULT NegotiateLineRange(CtsLineRange* range) = 0;  // 4
};

struct ICtsVideoFrame;

inline constexpr std::int32_t kCopyColourSamples = 1;
inline constexpr std::int32_t kCopyFrame = 3;

struct ICtsPixCopy : IUnknown {
    virtual HRESULT Reserved3() = 0;  // 3
    virtual HRESULT Reserved4() = 0;  // 4
    // mode 3 copies the frame, mode 1 the colour samples.
    virtual HRESULT CopyPixels(ICtsVideoFrame* source, const CtsRect* sourceRect, ICtsVideoFrame* destination,
                               const CtsRect* destinationRect, CtsLineRange range, std::int32_t mode) = 0;  // 5
};

struct ICtsDialogService : IUnknown {
    virtual HRESULT NotifyParameterChanged(std::uintptr_t hostData, ICtsPlugInRenderer* renderer) = 0;  // 3
    virtual HRESULT Reserved4() = 0;                                                                   // 4
    virtual HRESULT NotifyDialogClosed(ICtsPlugInRenderer* renderer, std::int32_t ok) = 0;             // 5
};

struct ICtsColorPicker : IUnknown {
    virtual HRESULT PickColor(CTS_HWND window) = 0;          // 3, non-negative when a colour was chosen
    virtual HRESULT GetPickedColor(COLORREF* colour) = 0;    // 4
    virtual HRESULT Reserved5() = 0;                         // 5
    virtual HRESULT Reserved6() = 0;                         // 6
    virtual HRESULT Reserved7() = 0;                         // 7
    virtual HRESULT Reserved8() = 0;                         // 8
    virtual HRESULT Reserved9() = 0;                         // 9
    virtual HRESULT SetPickerColor(COLORREF colour) = 0;     // 10
};

// Rows of Y0 U Y1 V samples; an optional alpha plane of one 16-bit sample a pixel.
struct ICtsVideoFrame : IUnknown {
    virtual HRESULT Reserved3() = 0;                  // 3
    virtual std::int32_t GetBitsPerPixel() = 0;       // 4
    virtual HRESULT Reserved5() = 0;                  // 5
    virtual HRESULT Reserved6() = 0;                  // 6
    virtual HRESULT Reserved7() = 0;                  // 7
    virtual HRESULT Reserved8() = 0;                  // 8
    virtual HRESULT Reserved9() = 0;                  // 9
    virtual HRESULT Reserved10() = 0;                 // 10
    virtual HRESULT Reserved11() = 0;                 // 11
    virtual HRESULT Reserved12() = 0;                 // 12
    virtual HRESULT Reserved13() = 0;                 // 13
    virtual HRESULT Reserved14() = 0;                 // 14
    virtual HRESULT Reserved15() = 0;                 // 15
    virtual HRESULT Reserved16() = 0;                 // 16
    virtual HRESULT Reserved17() = 0;                 // 17
    virtual std::int32_t GetRowBytes() = 0;           // 18
    virtual std::int32_t GetAlphaRowBytes() = 0;      // 19
    virtual HRESULT Reserved20() = 0;                 // 20
    virtual HRESULT Reserved21() = 0;                 // 21
    virtual void* GetPixelBase() = 0;                 // 22
    virtual void* GetAlphaBase() = 0;                 // 23, null without an alpha plane
};

struct ICtsParameterBuffer : IUnknown {
    virtual void* AllocateData(std::uint32_t size) = 0;  // 3, writable bytes or null
    virtual HRESULT Reserved4() = 0;                     // 4
    virtual std::uint32_t GetDataSize() = 0;             // 5
    virtual void* GetDataPointer() = 0;                  // 6
};

// ---- plug-in side -------------------------------------------------------------------------------

struct ICtsPlugInRenderer : IUnknown {
    virtual HRESULT OpenSettingsDialog(CTS_HWND parent) = 0;     // 3
    virtual HRESULT ShowSettingsDialog(std::int32_t show) = 0;   // 4
    virtual HRESULT CloseSettingsDialog() = 0;                   // 5
    virtual HRESULT ApplyDialogParameters() = 0;                 // 6
    virtual HRESULT SaveParameters(ICtsParameterBuffer** out) = 0;  // 7
    virtual std::uint32_t GetCapabilities() = 0;                 // 8
    virtual std::int32_t IsDialogHidden() = 0;                   // 9
};

struct ICtsPlugInVideoFilter : IUnknown {
    virtual HRESULT CreateRenderContext(IUnknown* hostObject, std::intptr_t value, void** context) = 0;  // 3
    virtual HRESULT PrepareRender(std::intptr_t, std::intptr_t) = 0;                                    // 4
    virtual HRESULT RenderFrame(ICtsVideoFrame* source, ICtsVideoFrame* destination, const CtsRect* rect,
                                std::intptr_t, std::intptr_t, CtsLineRange range, std::intptr_t,
                                void* context) = 0;                                                     // 5
    virtual HRESULT DestroyRenderContext(void* context) = 0;                                            // 6
};

// The information interface. Hosts that hand out the registrar of the first
// generation (IID_ICtsPlugInRegistrar) read this layout...
struct ICtsPlugInInfo : IUnknown {
    virtual std::int32_t GetPlugInType() = 0;    // 3
    virtual LPCWSTR GetUniqueName() = 0;         // 4
    virtual LPCWSTR GetDisplayName() = 0;        // 5
    virtual LPCWSTR GetCategory() = 0;           // 6
    virtual LPCWSTR GetDescription() = 0;        // 7
    virtual LPCWSTR GetVendorName() = 0;         // 8
    virtual std::uint32_t GetVersion() = 0;      // 9
    virtual HRESULT GetOptionalObject(IUnknown** out) = 0;  // 10
    virtual HRESULT CreateFilterInstance(ICtsParameterBuffer* blob, std::uintptr_t hostData,
                                         ICtsPlugInRenderer** out) = 0;  // 11
};

// ...and those of the second generation (IID_ICtsPlugInRegistrar2) this one, with the
// info flags before the instance factory. Both answer to IID_ICtsPlugInInfo.
struct ICtsPlugInInfo2 : IUnknown {
    virtual std::int32_t GetPlugInType() = 0;    // 3
    virtual LPCWSTR GetUniqueName() = 0;         // 4
    virtual LPCWSTR GetDisplayName() = 0;        // 5
    virtual LPCWSTR GetCategory() = 0;           // 6
    virtual LPCWSTR GetDescription() = 0;        // 7
    virtual LPCWSTR GetVendorName() = 0;         // 8
    virtual std::uint32_t GetVersion() = 0;      // 9
    virtual HRESULT GetOptionalObject(IUnknown** out) = 0;  // 10
    virtual std::uint32_t GetInfoFlags() = 0;    // 11
    virtual HRESULT CreateFilterInstance(ICtsParameterBuffer* blob, std::uintptr_t hostData,
                                         ICtsPlugInRenderer** out) = 0;  // 12
};

inline constexpr IID IID_ICtsPlugInInfo = MakeGuid("{CD0B267F-F3EC-496D-966A-0F847037AFCF}");
inline constexpr IID IID_ICtsPlugInRenderer = MakeGuid("{0D791C37-9F65-4976-8CFC-41D5E1F69ADC}");
inline constexpr IID IID_ICtsPlugInVideoFilter = MakeGuid("{07695372-222B-44E5-9776-EAB2EA29D1A0}");
inline constexpr IID IID_ICtsPlugInRegistrar = MakeGuid("{E92E8609-9BDF-4125-86F2-D14F9C69A9CE}");
inline constexpr IID IID_ICtsPlugInRegistrar2 = MakeGuid("{694536BD-A5D6-44CB-8CD2-826F0EDBB602}");
inline constexpr IID IID_ICtsRenderContextService = MakeGuid("{578BC9ED-51CD-4D0B-855A-A4830EEE7A62}");
inline constexpr IID IID_ICtsPixCopy = MakeGuid("{BC2554E6-9A6A-4EB3-8CC6-EAAD67F3E74B}");
inline constexpr IID IID_ICtsDialogService = MakeGuid("{3135E0BF-F08E-4D84-BCD9-21D30267AC8A}");
inline constexpr IID IID_ICtsColorPicker = MakeGuid("{E4490513-4627-4771-A4E6-86BAAFAF68B6}");

// The exports of a plug-in file.
using CtsStartupFunc = int (*)(ICtsPlugInServiceFactory* factory);
using CtsShutdownFunc = int (*)();
