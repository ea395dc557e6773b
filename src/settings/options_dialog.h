// The options dialog: include and trim flags per kind and the output choices,
// applied to the run's settings record in place.
#pragma once
#include <string>

#include "command/message_catalog.h"
#include "host/ed/dialog_engine.h"
#include "settings/trim_copy_settings.h"

// Template 102 of the module's resources.
const DialogTemplate& optionsDialogTemplate();

class CTrimNCopyOptions : public CAcUiDialog {
 public:
  explicit CTrimNCopyOptions(void* parent);

  bool OnInitDialog() override;
  void OnOK() override;  // Enter on a check box: the dialog stays open
  bool OnCommand(int id) override;

  TrimCopySettings* settings = nullptr;
  const MessageCatalog* catalog = nullptr;
  std::wstring helpFolder;
  CAcUiBitmapButton helpButton;

 private:
  void onExit();
  void onApply();
  void onHelp();
};

// Control ids of the 23 check boxes, in the order of the settings fields.
int optionsCheckBoxId(std::size_t fieldIndex);
