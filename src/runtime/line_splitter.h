#pragma once

#include <QString>

#include <functional>

namespace quarnel {

// Cuts concatenated chunks of text into lines at CR LF, a lone LF and a lone
// CR. A CR LF pair split across two chunks is one line end; a partial last
// line waits for more text; consecutive line ends give empty lines.
//
// A line longer than the cap is not delivered: once it passes the cap its
// text is let go and the rest of it, up to its line end, is skipped, so the
// held text never grows past the cap. A line that cannot be held at all
// (allocation fails) is skipped the same way.
class LineSplitter {
public:
    // 64 Mi UTF-16 code units, i.e. 128 MiB on the wire.
    static constexpr qsizetype kDefaultMaxLineUnits = qsizetype(64) * 1024 * 1024;

    using LineHandler = std::function<void(const QString& line)>;
    // Called once for each over-long line, when it passes the cap, or when
    // the memory to hold it could not be had (`outOfMemory`).
    using OverlongHandler = std::function<void(bool outOfMemory)>;

    explicit LineSplitter(qsizetype maxLineUnits = kDefaultMaxLineUnits);

    // Feeds one chunk; calls `onLine` for every completed line, in order.
    void feed(QStringView chunk, const LineHandler& onLine, const OverlongHandler& onOverlong = {});

    // Text of the unfinished last line (empty while skipping an over-long one).
    const QString& pending() const { return pending_; }
    // True while the rest of an over-long line is being skipped.
    bool skipping() const { return skipping_; }
    qsizetype maxLineUnits() const { return maxLineUnits_; }

private:
    // Adds a piece of the current line; false when that takes it over the cap.
    bool take(QStringView piece);

    qsizetype maxLineUnits_;
    QString pending_;
    bool afterCR_ = false;   // the last chunk ended in CR: a leading LF is part of that line end
    bool skipping_ = false;  // inside an over-long line
    bool outOfMemory_ = false;
};

}  // namespace quarnel
