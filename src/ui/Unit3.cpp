#include "ui/Unit3.h"

TForm3* Form3 = nullptr;

namespace {

forms::TLabel* SilverLabel(forms::TForm* parent, const char* name, const forms::String& caption,
                           int left, int top, int pixelHeight) {
  auto* label = new forms::TLabel(parent, name, caption);
  label->SetFont({pixelHeight, false, forms::clSilver});
  label->SetCaption(caption);
  label->SetLeftTop(left, top);
  return label;
}

}  // namespace

TForm3::TForm3() : TForm("Form3", forms::TBorderStyle::bsToolWindow) {
  SetCaption("About");
  SetColor(forms::clBlack);

  Label1 = SilverLabel(this, "Label1", "Kelvane", 80, 8, 40);
  Label2 = SilverLabel(this, "Label2", "by", 160, 56, 13);
  Label3 = SilverLabel(this, "Label3", "Robin Example", 168, 72, 13);
  Label4 = SilverLabel(this, "Label4", "of", 208, 88, 13);
  Image1 = new forms::TImage(this, "Image1");
  Image1->SetBounds(8, 64, 353, 145);
  Image1->SetPicture("logo", true);
  Image1->SetHint("https://example.org/");
  Image1->SetAccessibleName("Example Works logo");

  SetPosition(262, 184);
  SetClientSize(360, 213);
}
