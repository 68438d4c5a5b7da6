#include "platform/Controls.h"

#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <algorithm>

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

TRect TControl::BoundsRect() const {
    return Rect(FLeft, FTop, static_cast<std::int32_t>(static_cast<std::int64_t>(FLeft) + FWidth),
                static_cast<std::int32_t>(static_cast<std::int64_t>(FTop) + FHeight));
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

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    DestroyHandle();
    for (TControl* child : FControls)
        child->FParent = nullptr;
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {}

TPaintBox::TPaintBox(TComponent* owner) : TControl(owner) {}

void TPaintBox::Invalidate() {
    TWinControl* parent = Parent();
    if (parent == nullptr || !parent->HandleAllocated())
        return;
    ++FInvalidateRequests;
    parent->InvalidateRect(BoundsRect());
}

const raster::TPixelBuffer& TPaintBox::Paint() {
    const int width = std::max(Width(), 0);
    const int height = std::max(Height(), 0);
    FPixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    FSurface = {width > 0 && height > 0 ? FPixels.data() : nullptr, width, height, width};

    // The surface starts as the parent's background.
    Canvas.Bind(FSurface, ColorToPixel(Parent() != nullptr ? Parent()->Color() : Color()));
    Canvas.Font.Assign(Font());
    Canvas.Brush.SetColor(Color());
    try {
        if (FOnPaint)
            FOnPaint(this);
    } catch (const std::exception& error) {
        Canvas.Unbind();
        Application->HandleException(error);
        return FSurface;
    }
    Canvas.Unbind();
    return FSurface;
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
}

void TButton::Click() {
    const TNotifyEvent handler = FOnClick;
    if (!handler)
        return;
    try {
        handler(this);
    } catch (const std::exception& error) {
        Application->HandleException(error);
    }
}

} // namespace vcl
