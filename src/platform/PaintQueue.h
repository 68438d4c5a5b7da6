// The paints waiting for the event loop, and the rounds they are served in.
//
// Invalidate does not paint at once: it queues the paint box's presentation, and the queue
// serves every waiting paint together once the handler that asked has returned, so that several
// requests give one paint. A round of paints is open while the queue serves paints, and while a
// backend dispatches a system event whose handler may queue some (a timer tick); when the
// outermost round closes, the backend hears of it once (IBackend::EndPaintRound) and puts up
// what the round's paints changed in one go.
#pragma once

#include <vector>

namespace vcl {

class TPresentation;

class TPaintQueue {
  public:
    // Queues presentation (the caller queues each once) and, outside a round, posts the
    // serving to the event loop.
    void Request(TPresentation& presentation);
    // presentation is going away: it is taken out of the queue and out of a round being served.
    void Forget(const TPresentation& presentation);

    void OpenRound() { ++FOpenRounds; }
    // Closes a round; the outermost one first serves what was queued while it was open.
    void CloseRound();
    bool RoundOpen() const { return FOpenRounds > 0; }

  private:
    bool FPosted = false;
    int FOpenRounds = 0;
    // In the order they asked.
    std::vector<TPresentation*> FPending;
    // The paints being served; one destroyed meanwhile leaves a null behind.
    std::vector<TPresentation*> FServing;

    static void ServePosted();
    void Serve();
};

TPaintQueue& PaintQueue();

// The backend wraps its dispatch of a system event (a timer tick) in a batch, a round of
// paints: paints that the handler queues are served when the outermost batch ends, right after
// the handler has returned, instead of through a posted call and the extra wake-up of the event
// loop that costs on every tick.
class TPaintBatch {
  public:
    TPaintBatch() { PaintQueue().OpenRound(); }
    ~TPaintBatch() { PaintQueue().CloseRound(); }
    TPaintBatch(const TPaintBatch&) = delete;
    TPaintBatch& operator=(const TPaintBatch&) = delete;
};

} // namespace vcl
