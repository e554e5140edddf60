#include "ui/tools/showfoundfont.h"

#include "core/finder/fontdetector.h"
#include "core/glyphs/hexaddress.h"
#include "ui/kavrelfont.h"
#include "ui/radiogroup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>

namespace kavrel {

namespace {

constexpr std::array PresetHeights{19, 20, 24, 34};
constexpr int CustomHeightItem = 4;

// The custom height field's text, then "Custom", or Enter in the field when
// "Custom" is already chosen, as only a change of choice runs the handler.
void ChooseCustomHeight(TForm1& window, int height)
{
    window.Edit2->setText(QString::number(height));
    if (window.RadioGroup2->ItemIndex() == CustomHeightItem)
        window.Edit2KeyPress();
    else
        window.RadioGroup2->SetItemIndex(CustomHeightItem);
}

} // namespace

void ShowFoundFont(TForm1& window, const FoundFont& font)
{
    const GlyphGeometry& geometry = font.Geometry;
    if (geometry.Layout == GlyphLayout::Subtitle) {
        // Stepping and the memory view's cells fall on glyphs with the
        // height setting at a whole subtitle glyph.
        const int glyphBytes = geometry.ByteCount();
        if (window.CheckBox1->isChecked()) {
            ChooseCustomHeight(window, glyphBytes);
        } else {
            window.Edit2->setText(QString::number(glyphBytes));
            window.CheckBox1->setChecked(true);
        }
    } else {
        if (window.CheckBox1->isChecked())
            window.CheckBox1->setChecked(false);
        window.RadioGroup1->SetItemIndex(geometry.WidthBytes - 1);
        const auto preset = std::find(PresetHeights.begin(), PresetHeights.end(), geometry.Height);
        if (preset != PresetHeights.end())
            window.RadioGroup2->SetItemIndex(static_cast<int>(preset - PresetHeights.begin()));
        else
            ChooseCustomHeight(window, geometry.Height);
    }
    window.Edit1->setText(QString::fromStdString(FormatHexAddress(static_cast<std::int32_t>(font.Offset))));
    window.Button2->click();
    window.Image1MouseMove(0, 0);
    window.Image1Click();
}

} // namespace kavrel
