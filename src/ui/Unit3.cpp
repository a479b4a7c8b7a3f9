#include "ui/Unit3.h"

#include <QPixmap>

TForm3* Form3 = nullptr;

namespace {

vcl::TLabel* SilverLabel(QWidget* parent, const char* name, const QString& caption, int left,
                         int top, int pixelHeight) {
  auto* label = new vcl::TLabel(parent, name, caption);
  label->setFont(vcl::PixelFont(pixelHeight));
  label->setStyleSheet("color: #C0C0C0");
  label->move(left, top);
  label->SetCaption(caption);
  return label;
}

}  // namespace

TForm3::TForm3() : TForm("Form3") {
  SetCaption("About");
  // A thin caption bar with a close box only; the window cannot be resized.
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  Client()->setAutoFillBackground(true);
  QPalette black = Client()->palette();
  black.setColor(QPalette::Window, Qt::black);
  Client()->setPalette(black);

  Label1 = SilverLabel(Client(), "Label1", "Kelvane", 80, 8, 40);
  Label2 = SilverLabel(Client(), "Label2", "by", 160, 56, 13);
  Label3 = SilverLabel(Client(), "Label3", "Robin Example", 168, 72, 13);
  Label4 = SilverLabel(Client(), "Label4", "of", 208, 88, 13);
  Image1 = new vcl::TImage(Client(), "Image1");
  Image1->SetBounds(8, 64, 353, 145);
  Image1->SetPicture(QPixmap(":/logo.bmp"), true);
  Image1->setToolTip("https://example.org/");
  Image1->setAccessibleName("Example Works logo");

  SetPosition(262, 184);
  setFixedSize(360, 213);
}
