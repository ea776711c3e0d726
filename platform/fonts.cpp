#include "platform/fonts.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include "platform/drawing_context.h"
#include "platform/internal.h"
#include "platform/registry.h"
#include "platform/toolkit.h"

namespace platform {
namespace {

// Never destroyed: a QFont must not outlive the toolkit inside a static destructor at exit.
Registry<QFont>& Fonts() {
    static auto* fonts = new Registry<QFont>([](QFont&) {});
    return *fonts;
}

}  // namespace

int CharacterHeightPixels(int points, int dpi) {
    // Rounded half away from zero in whole numbers, so that 32 pt at 96 dpi (42.67) gives 43.
    const long long scaled = static_cast<long long>(points) * dpi;
    const long long rounded = scaled >= 0 ? (2 * scaled + 72) / 144 : -((-2 * scaled + 72) / 144);
    return rounded < 1 ? 1 : static_cast<int>(rounded);
}

void LoadFont(int number, std::string_view face, int points, FontStyle style) {
    Fonts().Release(number);
    if (!ToolkitReady()) return;
    QFont font(ToQString(face));
    // Qt's pixel size is the em height, which is the character height without internal leading.
    font.setPixelSize(CharacterHeightPixels(points, LogicalDpiY()));
    font.setWeight(static_cast<QFont::Weight>(qBound(1, style.weight, 1000)));
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    // Grey-scale coverage only: coloured sub-pixel fringes would tint white text on the grey tray.
    font.setStyleStrategy(style.bestQuality
                              ? QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias)
                              : QFont::NoAntialias);
    Fonts().Put(number, font);
}

void SelectFont(int number) {
    QPainter* painter = OpenPainter();
    if (painter == nullptr) return;
    if (const QFont* font = Fonts().Find(number)) painter->setFont(*font);
}

Size MeasureText(std::string_view text) {
    QPainter* painter = OpenPainter();
    if (painter == nullptr) return {};
    const QFontMetrics metrics = painter->fontMetrics();
    return {metrics.horizontalAdvance(ToQString(text)), metrics.ascent() + metrics.descent()};
}

void DrawText(int x, int y, std::string_view text, Colour textColour, Colour background) {
    QPainter* painter = OpenPainter();
    if (painter == nullptr) return;
    const QString string = ToQString(text);
    const QFontMetrics metrics = painter->fontMetrics();
    const int width = metrics.horizontalAdvance(string);
    const int ascent = metrics.ascent();
    painter->save();
    painter->fillRect(x, y, width, ascent + metrics.descent(), ToQColor(background));
    // The glyphs blend over the cell just painted, so their edges fade towards the background.
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->setPen(ToQColor(textColour));
    painter->drawText(x, y + ascent, string);
    painter->restore();
}

void ReleaseFonts() { Fonts().ReleaseAll(); }

const QFont* FindFont(int number) { return Fonts().Find(number); }

}  // namespace platform
