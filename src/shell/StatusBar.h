#pragma once
// The status bar `sb` of the Migrate page as a model; the window draws it on Ui::Repaint and
// Ui::PumpMessages.

#include <string>

namespace kestrel {

struct ProgressBar {
  int Min = 0;
  int Max = 100;
  int Position = 0;
  // Sets minimum, maximum and position at once.
  void Reset(int min, int max, int position = 0) {
    Min = min;
    Max = max;
    Position = position;
  }
};

struct StatusBar {
  bool Visible = true;
  std::string PanelStep;    // caption of the running step's check box
  std::string PanelObject;  // table or object being processed
  std::string PanelCount;   // running counter or current sub-item
  bool ObjectVisible = true;
  bool CountVisible = true;
  bool DetailVisible = true;
  ProgressBar pb;     // progress of the step (PanelOverall)
  ProgressBar pbDet;  // progress within one table (PanelDetail)
};

}  // namespace kestrel
