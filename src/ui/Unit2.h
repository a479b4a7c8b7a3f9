#pragma once

#include "forms/controls.h"
#include "forms/forms.h"

// The Help window: the help text in a read-only box and an "O.K." button that hides the window.
class TForm2 : public forms::TForm {
 public:
  TForm2();

  forms::TMemo* Memo1;
  forms::TButton* Button1;

  void Button1Click(forms::TObject* sender);
};

extern TForm2* Form2;
