// QuendrelVideoFilter's settings dialog.
#pragma once
#include "EdiusDialog.h"
#include "QuendrelParameter.h"

// The settings dialog over the parameter record. Each handler writes one field through its offset,
// refreshes the controls, then calls NotifyChange.
class CVideoFilterDialog : public CEdiusDialog<CVideoFilterParameter> {
public:
    CVideoFilterDialog(std::uintptr_t hostData, ICtsPlugInRenderer* renderer, ICtsPlugInServiceFactory* factory,
                       const CVideoFilterParameter& current);

protected:
    void UpdateControls() override;

    void OnView(UINT id);
    void OnCheck(UINT id);
    void OnReset();
    DECLARE_MESSAGE_MAP()
};
