/*
 * Times font sheet Export and Import of 256 glyphs against floors that do only the raw read or
 * write of the same bytes. RegisterSheetBenchmarks must run first. It fills one shared temporary
 * folder with a 256 KiB image of seeded random bytes and one exported PNG sheet per case, and it
 * registers nothing if that fails. All benchmarks then share that folder and image through
 * Files(). PrintSheetSummary pairs each command with its floor by the names built with Name.
 */
#include "sheetbenchmarks.h"

#include "core/image/imagestream.h"
#include "pictures/fontsheet.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kavrel {

namespace {

// The sheets start 4096 bytes into the 256 KiB image.
constexpr std::int32_t SheetOffset = 0x1000;
constexpr int SheetGlyphs = 256;

struct SheetCase {
    const char* Label;
    GlyphGeometry Geometry;
};

const std::array SheetCases{
    SheetCase{"8x20", GlyphGeometry::Ordinary(1, 20)},
    SheetCase{"32x42", GlyphGeometry::Ordinary(4, 42)},
};

// One image of pattern bytes and one exported sheet per case, in a folder
// that lasts for the whole run.
struct SheetFiles {
    QTemporaryDir Folder;
    std::unique_ptr<ImageStream> Image;

    QString SheetPath(const SheetCase& sheetCase) const
    {
        return Folder.filePath(QStringLiteral("sheet-%1.png").arg(QLatin1String(sheetCase.Label)));
    }
    QString ExportPath() const { return Folder.filePath(QStringLiteral("export.png")); }
};

// The function-local static is created on first use and lives until the program exits, so the
// folder and image outlast every benchmark run.
SheetFiles& Files()
{
    static SheetFiles files;
    return files;
}

FontSheet SheetOf(const SheetCase& sheetCase)
{
    return FontSheet{sheetCase.Geometry, SheetOffset, SheetGlyphs, FontSheet::DefaultColumns, 1};
}

// Name("Export", case) gives "SheetExport/8x20".
std::string Name(const char* kind, const SheetCase& sheetCase)
{
    return std::string("Sheet") + kind + "/" + sheetCase.Label;
}

void Fail(benchmark::State& state, const QString& error)
{
    state.SkipWithError(error.toStdString().c_str());
}

void Export(benchmark::State& state, const SheetCase& sheetCase)
{
    const FontSheet sheet = SheetOf(sheetCase);
    for (auto _ : state) {
        QString error;
        // Each iteration reads the sheet's bytes, builds the sheet picture and saves it as a PNG
        // to the same export path, overwriting the previous one. The error text comes from
        // whichever of these calls failed.
        const auto bytes = ReadSheetBytes(*Files().Image, sheet, &error);
        if (!bytes || !SavePng(BuildSheet(sheet, *bytes), Files().ExportPath(), *Files().Image, &error)) {
            Fail(state, error);
            return;
        }
    }
}

void ReadFloor(benchmark::State& state, const SheetCase& sheetCase)
{
    // The buffer holds exactly the sheet's byte count, read from the same offset in one call,
    // which is the least an export must do.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(SheetOf(sheetCase).ByteCount()));
    for (auto _ : state) {
        if (!Files().Image->Read(SheetOffset, bytes)) {
            Fail(state, QStringLiteral("read failed"));
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

void Import(benchmark::State& state, const SheetCase& sheetCase)
{
    const QString path = Files().SheetPath(sheetCase);
    for (auto _ : state) {
        // The PNG loaded here is the one SetUpFiles wrote. Each iteration parses it, checks that
        // it fits the image, and writes its bytes back at the sheet's own offset.
        const SheetContents contents = LoadSheetFile(path, std::nullopt);
        QString error = contents.Error;
        if (error.isEmpty())
            error = CheckSheetFits(contents.Sheet, Files().Image->Size().value_or(0));
        if (!error.isEmpty() || !Files().Image->Write(contents.Sheet.Offset, contents.Bytes)) {
            // This message applies only when every check passed but Write returned false.
            Fail(state, error.isEmpty() ? QStringLiteral("write failed") : error);
            return;
        }
    }
}

void WriteFloor(benchmark::State& state, const SheetCase& sheetCase)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(SheetOf(sheetCase).ByteCount()));
    // The bytes are read once before the loop, so only the durable writes are timed. The same
    // bytes are then written back over themselves on each pass.
    if (!Files().Image->Read(SheetOffset, bytes)) {
        Fail(state, QStringLiteral("read failed"));
        return;
    }
    for (auto _ : state) {
        // Write waits until the bytes are on the disk.
        if (!Files().Image->Write(SheetOffset, bytes)) {
            Fail(state, QStringLiteral("write failed"));
            return;
        }
    }
}

bool SetUpFiles()
{
    SheetFiles& files = Files();
    if (!files.Folder.isValid())
        return false;
    const QString imagePath = files.Folder.filePath(QStringLiteral("image.bin"));
    QByteArray bytes(256 * 1024, '\0');
    // The fixed seed 11 gives the same image on every run. Each byte is the low eight bits of one
    // generator output.
    std::mt19937 generator(11);
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    QFile file(imagePath);
    // A failed open or a short write makes setup fail.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    files.Image = ImageStream::Open(QFile::encodeName(imagePath).toStdString());
    if (!files.Image)
        return false;
    // One sheet PNG is saved per case at setup, so Import has a file to load from its first
    // iteration.
    for (const SheetCase& sheetCase : SheetCases) {
        QString error;
        const FontSheet sheet = SheetOf(sheetCase);
        const auto glyphs = ReadSheetBytes(*files.Image, sheet, &error);
        if (!glyphs || !SavePng(BuildSheet(sheet, *glyphs), files.SheetPath(sheetCase), *files.Image, &error))
            return false;
    }
    return true;
}

} // namespace

bool RegisterSheetBenchmarks()
{
    // When setup fails nothing is registered, and main then exits with 1.
    if (!SetUpFiles())
        return false;
    for (const SheetCase& sheetCase : SheetCases) {
        // Each case registers four benchmarks, eight in all, each timed in real time and reported
        // in microseconds.
        benchmark::RegisterBenchmark(Name("ReadFloor", sheetCase).c_str(), ReadFloor, sheetCase)->UseRealTime()->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(Name("Export", sheetCase).c_str(), Export, sheetCase)->UseRealTime()->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(Name("WriteFloor", sheetCase).c_str(), WriteFloor, sheetCase)->UseRealTime()->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(Name("Import", sheetCase).c_str(), Import, sheetCase)->UseRealTime()->Unit(benchmark::kMicrosecond);
    }
    return true;
}

void PrintSheetSummary(std::ostream& out, const MedianReporter& results)
{
    out << "\nFont sheets of " << SheetGlyphs << " glyphs at scale 1, median real time against the floor:\n";
    char line[160];
    for (const SheetCase& sheetCase : SheetCases) {
        const std::array<std::pair<const char*, const char*>, 2> pairs{
            std::pair{"Export", "ReadFloor"}, std::pair{"Import", "WriteFloor"}};
        for (const auto& [command, floor] : pairs) {
            const MedianReporter::Result* measured = results.Find(Name(command, sheetCase));
            const MedianReporter::Result* base = results.Find(Name(floor, sheetCase));
            if (!measured || !base || base->Microseconds <= 0)
                continue;
            // The floor's description is chosen from its name: ReadFloor is one read, and
            // WriteFloor is one durable write.
            std::snprintf(line, sizeof line, "  %-6s %-6s %10.1f us  floor (%s) %8.1f us  ratio %7.1f\n", command,
                          sheetCase.Label, measured->Microseconds,
                          std::string(floor) == "ReadFloor" ? "one read" : "one durable write", base->Microseconds,
                          measured->Microseconds / base->Microseconds);
            out << line;
        }
    }
}

} // namespace kavrel
