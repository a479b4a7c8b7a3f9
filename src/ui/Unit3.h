#pragma once

#include "forms/controls.h"
#include "forms/forms.h"

// The About window: the product's name, its author and the author's group's logo.
class TForm3 : public forms::TForm {
 public:
  TForm3();

  forms::TLabel* Label1;
  forms::TLabel* Label2;
  forms::TLabel* Label3;
  forms::TLabel* Label4;
  forms::TImage* Image1;
};

extern TForm3* Form3;
