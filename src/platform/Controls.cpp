#include "platform/Controls.h"

#include "platform/Forms.h"
#include "platform/SurfaceDiff.h"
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

void TWinControl::Invalidate() {
    if (!HandleAllocated())
        return;
    ++FInvalidateRequests;
    // The panel's own background and bevel only change with its size or colour, and the
    // toolkit repaints those itself: its paint boxes are what a handler's request is about.
    bool surfaces = false;
    for (TControl* child : FControls) {
        if (auto* box = dynamic_cast<TPaintBox*>(child)) {
            box->RequestPaint();
            surfaces = true;
        }
    }
    if (!surfaces)
        InvalidateRect(ClientRect());
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {}

namespace {

TPostToEventLoop gPost = nullptr;
bool gPosted = false;
int gBatchDepth = 0;
int gServingDepth = 0;
std::vector<raster::TPixel> gSurfacePixels;
bool gSurfaceInUse = false;

// Holds the shared surface for one paint.
class TSurfaceTurn {
  public:
    TSurfaceTurn() : FTaken(!gSurfaceInUse) { gSurfaceInUse = true; }
    ~TSurfaceTurn() {
        if (FTaken)
            gSurfaceInUse = false;
    }
    TSurfaceTurn(const TSurfaceTurn&) = delete;
    TSurfaceTurn& operator=(const TSurfaceTurn&) = delete;
    bool Taken() const { return FTaken; }

  private:
    bool FTaken;
};
// Paint boxes waiting for their paint, in the order they asked.
std::vector<TPaintBox*> gPending;
// The batch being served; a paint box destroyed meanwhile leaves a null behind.
std::vector<TPaintBox*> gServing;

void Forget(std::vector<TPaintBox*>& boxes, const TPaintBox* box) {
    std::replace(boxes.begin(), boxes.end(), const_cast<TPaintBox*>(box),
                 static_cast<TPaintBox*>(nullptr));
}

} // namespace

void SetPostToEventLoop(TPostToEventLoop post) {
    gPost = post;
    gPosted = false;
}

void ServePendingPaints() {
    gPosted = false;
    // A paint that invalidates again queues for the next round rather than looping here.
    gServing.swap(gPending);
    gPending.clear();
    ++gServingDepth;
    for (std::size_t i = 0; i < gServing.size(); ++i) {
        if (TPaintBox* box = gServing[i])
            box->Present();
    }
    --gServingDepth;
    gServing.clear();
    FlushPutUps();
}

TPaintBatch::TPaintBatch() {
    ++gBatchDepth;
}

TPaintBatch::~TPaintBatch() {
    if (--gBatchDepth == 0 && !gPending.empty())
        ServePendingPaints();
}

TPaintBox::TPaintBox(TComponent* owner) : TControl(owner) {}

TPaintBox::~TPaintBox() {
    Forget(gPending, this);
    Forget(gServing, this);
}

void TPaintBox::Invalidate() {
    TWinControl* parent = Parent();
    if (parent == nullptr || !parent->HandleAllocated())
        return;
    ++FInvalidateRequests;
    RequestPaint();
}

void TPaintBox::RequestPaint() {
    Parent()->SurfaceInvalidated();
    if (FPaintPending)
        return;
    FPaintPending = true;
    gPending.push_back(this);
    if (!gPosted && gBatchDepth == 0 && gPost != nullptr) {
        gPosted = true;
        gPost(&ServePendingPaints);
    }
}

void TPaintBox::StaleShown() {
    FShownCurrent = false;
    TWinControl* parent = Parent();
    if (parent != nullptr && parent->HandleAllocated())
        RequestPaint();
}

std::vector<TRect> TPaintBox::UpdateShown() {
    if (!NeedsPaint())
        return {};
    FPaintPending = false;
    const bool whole = !FShownCurrent;
    Paint();
    std::vector<TRect> changed;
    if (whole || FShown.Width != FSurface.Width || FShown.Height != FSurface.Height) {
        FShownPixels.assign(FSurface.Pixels,
                            FSurface.Pixels +
                                static_cast<std::ptrdiff_t>(FSurface.Width) * FSurface.Height);
        FShown = {FSurface.Pixels != nullptr ? FShownPixels.data() : nullptr, FSurface.Width,
                  FSurface.Height, FSurface.Width};
        if (FSurface.Pixels != nullptr)
            changed.push_back(ClientRect());
    } else {
        changed = ChangedRects(FShown, FSurface);
        CopyRects(FSurface, FShown, changed);
    }
    FShownCurrent = true;
    return changed;
}

void TPaintBox::Present() {
    TWinControl* parent = Parent();
    if (parent == nullptr || !parent->HandleAllocated()) {
        FPaintPending = false;
        return;
    }
    std::vector<TRect> changed = UpdateShown();
    if (changed.empty())
        return;
    std::transform(changed.begin(), changed.end(), changed.begin(), [this](const TRect& r) {
        return Rect(Left() + r.Left, Top() + r.Top, Left() + r.Right, Top() + r.Bottom);
    });
    parent->PutUp(changed);
    if (gServingDepth == 0)
        FlushPutUps();
}

const raster::TPixelBuffer& TPaintBox::Paint() {
    const int width = std::max(Width(), 0);
    const int height = std::max(Height(), 0);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The paint boxes take turns with one surface: a paint's pixels are needed only until
    // they are compared with what is shown. A paint inside another paint uses its own.
    const TSurfaceTurn turn;
    std::vector<raster::TPixel>& pixels = turn.Taken() ? gSurfacePixels : FPixels;
    if (pixels.size() < count)
        pixels.resize(count);
    FSurface = {count > 0 ? pixels.data() : nullptr, width, height, width};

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
