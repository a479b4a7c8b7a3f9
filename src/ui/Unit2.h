#pragma once

#include "forms/controls.h"
#include "forms/forms.h"

// The Help window: the help text in a read-only box and an "O.K." button that hides the window.
class TForm2 : public vcl::TForm {
 public:
  TForm2();

  vcl::TMemo* Memo1;
  vcl::TButton* Button1;

  void Button1Click(vcl::TObject* sender);
};

extern TForm2* Form2;
