#pragma once

#include "forms/controls.h"
#include "forms/forms.h"

// The About window: the product's name, its author and the author's group's logo.
class TForm3 : public vcl::TForm {
 public:
  TForm3();

  vcl::TLabel* Label1;
  vcl::TLabel* Label2;
  vcl::TLabel* Label3;
  vcl::TLabel* Label4;
  vcl::TImage* Image1;
};

extern TForm3* Form3;
