#pragma once

// The independent OFD reader our packages are checked against: the npm package ofd.js (0.2.6,
// fetched at test set-up into a cache outside the tree) in Debian's headless Chromium. A generated
// page parses the package, renders its pages and writes what it found into the document as JSON,
// which the browser dumps; a screenshot of the same page gives pixels to probe. The tests and the
// viewer benchmark share it.
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace OfdPeer {

inline QByteArray runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
                          QByteArray *errors = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(600000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (errors)
        *errors = process.readAllStandardError();
    return process.readAllStandardOutput();
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString readerScript()
{
    const QString cache = qEnvironmentVariableIsSet("VORN_OFDJS_CACHE")
        ? qEnvironmentVariable("VORN_OFDJS_CACHE")
        : QDir::homePath() + "/.cache/vorn-ofdjs";
    return cache + "/ofd.js-0.2.6/package/lib/ofd.umd.min.js";
}

struct Options
{
    int width = 802;       // renderOfd's width: pages come out 2 px narrower
    int height = 1400;     // of the screenshot
    bool render = true;    // false: parse only (the reader's own clock still times the parse)
    bool embed = true;     // false: the page reads the package from its file (large packages)
    int budgetMs = 20000;  // the browser's virtual time
};

// The page that parses one package and reports, as JSON in #result, the parse time by the
// reader's own clock and each page's box with its image and text elements relative to the page.
inline QString pageHtml(const QString &ofd, const Options &options)
{
    static const char *body = R"(
<div id="pages"></div><pre id="result">pending</pre>
<script>
function buffer(text) {
  const bytes = atob(text); const a = new Uint8Array(bytes.length);
  for (let i = 0; i < bytes.length; ++i) a[i] = bytes.charCodeAt(i);
  return a.buffer;
}
function box(e, origin) {
  const r = e.getBoundingClientRect();
  return {x: r.left - origin.left, y: r.top - origin.top, w: r.width, h: r.height};
}
const result = document.getElementById('result');
function parse(data) {
  const started = performance.now();
  ofd.parseOfdDocument({
    ofd: data,
    success(docs) {
      const parseMs = performance.now() - started;
      try {
        if (!RENDER) { result.textContent = JSON.stringify({parseMs: parseMs, pages: []}); return; }
        const divs = ofd.renderOfd(WIDTH, docs[0]);
        const holder = document.getElementById('pages');
        for (const div of divs) holder.appendChild(div);
        const pages = divs.map(div => {
          const origin = div.getBoundingClientRect();
          return {
            box: box(div, origin),
            images: [...div.querySelectorAll('image')].map(i => Object.assign(box(i, origin),
                {href: (i.getAttribute('href') || i.getAttribute('xlink:href') || '').slice(0, 22)})),
            texts: [...div.querySelectorAll('text')].map(t => Object.assign(box(t, origin),
                {text: t.textContent, ax: parseFloat(t.getAttribute('x')),
                 sx: t.ownerSVGElement ? t.ownerSVGElement.getBoundingClientRect().left - origin.left : 0})),
            top: origin.top, left: origin.left
          };
        });
        result.textContent = JSON.stringify({parseMs: parseMs, pages: pages});
      } catch (e) { result.textContent = 'render error ' + e; }
    },
    fail(e) { result.textContent = 'parse failed ' + e; }
  });
}
try {
  if (EMBED) {
    parse(buffer(PACKAGE));
  } else {
    const request = new XMLHttpRequest();
    request.open('GET', PACKAGE_URL);
    request.responseType = 'arraybuffer';
    request.onload = () => parse(request.response);
    request.onerror = () => { result.textContent = 'package not read'; };
    request.send();
  }
} catch (e) { result.textContent = 'error ' + e; }
</script>)";
    QString html = QString("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>body{margin:0}</style>"
                           "<script src=\"file://%1\"></script></head><body>")
                       .arg(readerScript());
    QString script = QString::fromUtf8(body);
    script.replace("RENDER", options.render ? "true" : "false")
        .replace("EMBED", options.embed ? "true" : "false")
        .replace("WIDTH", QString::number(options.width))
        .replace("PACKAGE_URL", "\"file://" + QFileInfo(ofd).absoluteFilePath() + "\"");
    if (options.embed)
        script.replace("PACKAGE", "\"" + QString::fromLatin1(fileBytes(ofd).toBase64()) + "\"");
    return html + script + "</body></html>";
}

inline QStringList browserArguments(const QString &profile, const Options &options)
{
    return {"--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--user-data-dir=" + profile,
            "--allow-file-access-from-files", "--virtual-time-budget=" + QString::number(options.budgetMs)};
}

// What the reader found, or an empty object with the reason in failure. A page that never called
// back is still "pending": the reader did not take the package.
inline QJsonObject render(const QString &ofd, const QString &folder, QString *failure, QImage *screenshot = nullptr,
                          const Options &options = Options())
{
    const QString page = folder + "/page.html";
    QFile file(page);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(pageHtml(ofd, options).toUtf8());
    file.close();
    const QString profile = folder + "/profile";
    const QByteArray dom = runTool("chromium-headless-shell",
                                   browserArguments(profile, options) + QStringList{"--dump-dom", "file://" + page});
    const QRegularExpressionMatch found =
        QRegularExpression("<pre id=\"result\">(.*)</pre>", QRegularExpression::DotMatchesEverythingOption)
            .match(QString::fromUtf8(dom));
    QString text = found.captured(1);
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
    if (!json.isObject()) {
        *failure = text.isEmpty() ? QString::fromUtf8(dom.left(400)) : text.left(400);
        return {};
    }
    if (screenshot) {
        const QString shot = folder + "/shot.png";
        QFile::remove(shot);
        runTool("chromium-headless-shell", browserArguments(profile, options)
                    + QStringList{"--window-size=" + QString::number(options.width) + "," + QString::number(options.height),
                                  "--screenshot=" + shot, "file://" + page});
        *screenshot = QImage(shot);
    }
    return json.object();
}

} // namespace OfdPeer
