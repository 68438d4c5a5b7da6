#include "platform/PaintQueue.h"

#include "platform/Backend.h"
#include "platform/Presentation.h"

#include <algorithm>

namespace vcl {

TPaintQueue& PaintQueue() {
    static TPaintQueue queue;
    return queue;
}

void TPaintQueue::Request(TPresentation& presentation) {
    FPending.push_back(&presentation);
    if (IBackend* backend = Backend(); !FPosted && FOpenRounds == 0 && backend != nullptr) {
        FPosted = true;
        backend->PostToEventLoop(&ServePosted);
    }
}

void TPaintQueue::Forget(const TPresentation& presentation) {
    for (std::vector<TPresentation*>* list : {&FPending, &FServing})
        std::replace(list->begin(), list->end(), const_cast<TPresentation*>(&presentation),
                     static_cast<TPresentation*>(nullptr));
}

void TPaintQueue::ServePosted() {
    TPaintQueue& queue = PaintQueue();
    queue.FPosted = false;
    queue.OpenRound();
    queue.CloseRound();
}

void TPaintQueue::CloseRound() {
    if (FOpenRounds == 1 && !FPending.empty())
        Serve();
    if (--FOpenRounds > 0)
        return;
    if (IBackend* backend = Backend()) {
        backend->EndPaintRound();
        // A paint that asked for another is served by the next round, not in a loop here.
        if (!FPending.empty() && !FPosted) {
            FPosted = true;
            backend->PostToEventLoop(&ServePosted);
        }
    }
}

void TPaintQueue::Serve() {
    FServing.swap(FPending);
    FPending.clear();
    // A paint may queue more (into FPending) or forget a presentation (nulling its entry
    // here), but never adds to the paints being served.
    for (TPresentation* presentation : FServing) {
        if (presentation != nullptr)
            presentation->Present();
    }
    FServing.clear();
}

} // namespace vcl
