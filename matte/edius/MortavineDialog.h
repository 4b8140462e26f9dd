// MortavineVideoFilter's settings dialog.
#pragma once
#include "EdiusDialog.h"
#include "MortavineParameter.h"

class CVideoFilterDialog : public CEdiusDialog<CVideoFilterParameter> {
public:
    CVideoFilterDialog(std::uintptr_t hostData, ICtsPlugInRenderer* renderer, ICtsPlugInServiceFactory* factory,
                       const CVideoFilterParameter& current);

    // 1 while the key colour is in use (matting from RGB).
    int ColorShown() const { return m_colorShown; }

protected:
    void UpdateControls() override;
    void PaintSwatch(CDC& dc, const RECT& rect) override;
    bool SwatchPicks() const override { return m_colorShown == 1; }

    void OnView(UINT id);
    void OnMatting(UINT id);
    void OnReset();
    DECLARE_MESSAGE_MAP()

private:
    int m_colorShown = 1;
};

// Makes the dialog resource known; the filter file does it once at load.
void RegisterMortavineDialogTemplate();
