#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vorn {

// Pixel types a scan can be asked for, numbered as the scan requests number them.
enum class ScanPixelType { BlackWhite = 0, Grey = 1, Colour = 2 };

// Takes a sheet line by line while it is read, instead of as a whole page: a sink that encodes
// each line as it comes works on lines still in the cache and keeps no page in memory. Offered
// the 8-bit grey and colour sheets whose line count the source gives.
class ScanLineSink
{
public:
    virtual ~ScanLineSink() = default;
    // A sheet of width x lines pixels of channels samples (1 grey, 3 RGB) each, at dotsPerMeter
    // (0: unknown) begins. False takes it as a whole page through the page sink instead.
    virtual bool beginSheet(int width, int lines, int channels, int dotsPerMeter) = 0;
    // The sheet's next count lines, each bytesPerLine after the one before.
    virtual void addLines(const uchar *data, int count, int bytesPerLine) = 0;
    // The sheet ended: read to its end (complete; maybe fewer lines than announced, where the
    // source ended it early), or broken off by an error, after which the scan stops. False stops
    // the scan, as the page sink's false does.
    virtual bool endSheet(bool complete) = 0;
};

// One cycle with the scanner library: start it, list the sources, open one by its label, set what
// the source offers, read every page, shut the library down. Nothing stays open between cycles,
// and the destructor closes whatever is still open. A setting the source does not offer is
// reported as false and changes nothing else.
class ScannerSession
{
public:
    ScannerSession();
    ~ScannerSession();
    ScannerSession(const ScannerSession &) = delete;
    ScannerSession &operator=(const ScannerSession &) = delete;

    // Starts the library; false when it cannot start.
    bool initialize();
    // Ends the cycle: closes the source and shuts the library down.
    void shutdown();

    // The labels of the local sources, in the library's order ("vendor model (device)"): unique,
    // stable from start to start, free of "|". False when the listing failed.
    bool listSources(QStringList *labels);

    // Opens the source whose label is given (as listSources gives it). False when it is unknown or
    // cannot be opened.
    bool openSource(const QString &label);
    bool isOpen() const;
    void closeSource();

    // The last status the library reported (only for the log).
    int lastStatus() const;

    bool enableFeeder(bool on);
    bool enableDuplex(bool on);
    bool setResolution(int dpi);
    // The resolutions the open source offers, in dots per inch; false when it does not say.
    bool resolutionRange(int *lo, int *hi) const;
    // Paper size code of the scan requests (0 full area, 1 A4, 5 A5, 11 A3, 21 A2, 20 A1, 2 B5,
    // 6 B4, 12 B3), clamped to the source's scan area.
    bool setPaperSize(int code);
    // Brightness and contrast from -1000 to 1000, spread over the source's own range.
    bool setBrightness(double value);
    bool setContrast(double value);
    bool setDoubleFeedDetection(bool on);
    bool setPixelType(ScanPixelType type);

    // Reads the pages: one from the flatbed, or every sheet of the feeder until it is empty. Each
    // page goes to the sink as it arrives (Mono with 1 = black, Grayscale8 or RGB888, resolution
    // set in dots per metre); the sink returns false to stop. Returns the number of pages read, or
    // -1 when not even the first page could be read. With a line sink, every sheet it takes goes
    // to it line by line instead (see ScanLineSink).
    int acquire(const std::function<bool(const QImage &)> &pageSink, ScanLineSink *lineSink = nullptr);
    // Called on the reading thread each time the library returns during acquire (a sheet started,
    // a block read), with the number of pages read so far: how a caller tells a long scan going on
    // from one stuck in the library.
    void setActivityHook(std::function<void(int pagesSoFar)> hook);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vorn
