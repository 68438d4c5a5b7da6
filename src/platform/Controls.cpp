#include "platform/Controls.h"

#include "platform/Announcements.h"
#include "platform/Application.h"
#include "platform/Backend.h"
#include "platform/Exposure.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vcl {

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    SetParent(nullptr);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent)
        return;
    if (FParent != nullptr) {
        auto& siblings = FParent->FControls;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    FParent = parent;
    if (FParent != nullptr) {
        FParent->FControls.push_back(this);
        SetFont(FParent->Font()); // controls take their parent's font
    }
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height) {
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    BoundsChanged();
}

void TControl::SetFont(const TFont& font) {
    FFont = font;
    FontChanged();
}

void TControl::SetColor(TColor value) {
    FColor = value;
    ColorChanged();
}

void TControl::ChangeScale(std::int32_t multiplier, std::int32_t divisor) {
    const std::int32_t left = MulDiv(FLeft, multiplier, divisor);
    const std::int32_t top = MulDiv(FTop, multiplier, divisor);
    const std::int32_t right = MulDiv(FLeft + FWidth, multiplier, divisor);
    const std::int32_t bottom = MulDiv(FTop + FHeight, multiplier, divisor);
    SetBounds(left, top, right - left, bottom - top);
}

namespace {

// Digits (and sign) of an integral value.
std::size_t DigitCount(double value) {
    return IntToStr(std::llround(value)).size();
}

} // namespace

String ReadingText(const TAccessibleState& state) {
    String text = state.ValueText.empty() ? state.Name
                  : state.Name.empty()    ? state.ValueText
                                          : state.Name + u": " + state.ValueText;
    const std::size_t widest = std::max(DigitCount(state.Minimum), DigitCount(state.Maximum));
    const std::size_t digits = DigitCount(state.Value);
    if (widest > digits)
        text.append(widest - digits, u' ');
    return text;
}

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner), FAnnouncer(std::make_unique<TAnnouncer>(*this)) {}

TWinControl::~TWinControl() {
    DestroyHandle();
    for (TControl* child : FControls)
        child->FParent = nullptr;
}

void TWinControl::HandleNeeded() {
    if (FHandle != nullptr)
        return;
    INativeWindow* parentHandle = nullptr;
    if (Parent() != nullptr) {
        Parent()->HandleNeeded();
        parentHandle = Parent()->Handle();
    }
    FHandle = CreateNativeWindow(parentHandle);
    FHandle->SetFont(Font());
    FAnnouncer->HandleCreated();
    HandleCreated();
}

void TWinControl::DestroyHandle() {
    FHandle.reset();
    FAnnouncer->HandleDestroyed();
}

void TWinControl::Invalidate() {
    if (!HandleAllocated())
        return;
    ++FInvalidateRequests;
    // The panel's own background and bevel only change with its size or colour, and the
    // system repaints those itself: its paint boxes are what a handler's request is about.
    const auto boxes = PaintBoxes();
    for (TPaintBox* box : boxes)
        box->RequestPaint();
    if (boxes.empty())
        InvalidateRect(ClientRect());
}

void TWinControl::InvalidateRect(const TRect& rect) {
    if (FHandle != nullptr)
        FHandle->Invalidate(rect);
}

bool TWinControl::Focused() const {
    return FHandle != nullptr && FHandle->Focused();
}

void TWinControl::SetFocus() {
    if (FHandle != nullptr)
        FHandle->SetFocus();
}

void TWinControl::BoundsChanged() {
    if (FHandle != nullptr)
        FHandle->SetBounds(BoundsRect());
}

void TWinControl::FontChanged() {
    if (FHandle != nullptr)
        FHandle->SetFont(Font());
    for (TControl* child : FControls)
        child->SetFont(Font());
}

std::vector<TPaintBox*> TWinControl::PaintBoxes() const {
    std::vector<TPaintBox*> boxes;
    for (TControl* child : FControls) {
        if (auto* box = dynamic_cast<TPaintBox*>(child))
            boxes.push_back(box);
    }
    return boxes;
}

std::vector<TPaintBox*> TWinControl::AccessibleBoxes() const {
    std::vector<TPaintBox*> boxes = PaintBoxes();
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [](const TPaintBox* box) { return !box->Accessible(); }),
                boxes.end());
    return boxes;
}

void TWinControl::SurfaceInvalidated() {
    FAnnouncer->SurfaceInvalidated();
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {}

std::unique_ptr<INativeWindow> TPanel::CreateNativeWindow(INativeWindow* parent) {
    return RequireBackend().CreatePanelWindow(*this, *parent);
}

void TPanel::Expose(IExposedArea& exposed) {
    TExposure area(exposed);
    std::vector<TPaintBox*> boxes = PaintBoxes();
    boxes.erase(std::remove_if(
                    boxes.begin(), boxes.end(),
                    [](const TPaintBox* box) { return box->Width() <= 0 || box->Height() <= 0; }),
                boxes.end());
    // The paint boxes cover their own rectangles in full, so the background goes only
    // around them: every pixel of the panel is written once per paint. A copy of the window
    // has the background under them too: a paint box not yet painted at its size has no kept
    // paint to give it, and shows the background there rather than what the copy held.
    std::vector<TRect> holes;
    if (!area.IsCopy()) {
        holes.resize(boxes.size());
        std::transform(boxes.begin(), boxes.end(), holes.begin(),
                       [](const TPaintBox* box) { return box->BoundsRect(); });
    }
    if (area.FillAround(holes, Color()) && Width() > 0 && Height() > 0) {
        // The raised outer bevel: highlight along the top and left, shadow along the bottom
        // and right, which also takes the two corners where they meet.
        const std::int32_t w = Width();
        const std::int32_t h = Height();
        area.FillRect(Rect(0, 0, w, 1), clBtnHighlight);
        area.FillRect(Rect(0, 0, 1, h), clBtnHighlight);
        area.FillRect(Rect(0, h - 1, w, h), clBtnShadow);
        area.FillRect(Rect(w - 1, 0, w, h), clBtnShadow);
    }
    for (TPaintBox* box : boxes)
        box->FPresentation.Expose(area);
}

TPaintBox::TPaintBox(TComponent* owner) : TControl(owner) {}

TPaintBox::~TPaintBox() = default;

void TPaintBox::Invalidate() {
    TWinControl* parent = Parent();
    if (parent == nullptr || !parent->HandleAllocated())
        return;
    ++FInvalidateRequests;
    RequestPaint();
}

void TPaintBox::RequestPaint() {
    Parent()->SurfaceInvalidated();
    FPresentation.Request();
}

void TPaintBox::StaleShown() {
    FPresentation.Stale();
    TWinControl* parent = Parent();
    if (parent != nullptr && parent->HandleAllocated())
        RequestPaint();
}

INativeWindow* TPaintBox::PaintWindow() const {
    return Parent() != nullptr ? Parent()->Handle() : nullptr;
}

std::exception_ptr TPaintBox::RecordPaint(TPaintRecord& record, const TPaintRecord* measured) {
    const TWinControl* parent = Parent();
    // The surface starts as the parent's background.
    Canvas.BindRecord(record, std::max(Width(), 0), std::max(Height(), 0),
                      ColorToPixel(parent != nullptr ? parent->Color() : Color()), measured);
    Canvas.Font.Assign(Font());
    Canvas.Brush.SetColor(Color());
    std::exception_ptr error;
    // A copy, so that a handler which rebinds OnPaint does not destroy the running function.
    if (const TNotifyEvent handler = FOnPaint) {
        try {
            handler(this);
        } catch (...) {
            error = std::current_exception();
        }
    }
    Canvas.Unbind();
    return error;
}

String WithLiteralAmpersands(const String& caption) {
    String text;
    for (const char16_t c : caption) {
        text += c;
        if (c == u'&')
            text += u'&';
    }
    return text;
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
}

std::unique_ptr<INativeWindow> TButton::CreateNativeWindow(INativeWindow* parent) {
    auto window = RequireBackend().CreateButtonWindow(*this, *parent);
    window->SetText(WithLiteralAmpersands(FCaption));
    return window;
}

void TButton::SetCaption(const String& value) {
    FCaption = value;
    if (Handle() != nullptr)
        Handle()->SetText(WithLiteralAmpersands(FCaption));
}

void TButton::Click() {
    // A copy, so that a handler which rebinds OnClick does not destroy the running function.
    Dispatch(TNotifyEvent(FOnClick), this);
}

} // namespace vcl
