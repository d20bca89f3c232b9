// Times the decoding of a 2400 x 1600 photograph by QVJPG (baseline and
// progressive JPEG) and QVGIF (GIF), each into a packed 24-bit DIB, and in
// the same run the platform's imaging component (WIC) decoding the same
// files into 24-bit BGR pixels (the GIF into 32-bit BGRA). The photograph is made natively by Pillow
// first: soft gradients, noise and a few hard edges, as a photograph of a
// product has. Prints the median milliseconds of each decoder and the
// ratios. Run it under Wine:
//   tools/wine-session build tools/wine-run build/bin/bench_qvpictures.exe [runs]
#include <windows.h>
#include <wincodec.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "qvdecoders.h"
#include "../benchutil.h"

namespace {

const char *const kMakePhotograph =
    "/usr/bin/python3 - <<'PY'\n"
    "from PIL import Image, ImageDraw, ImageFilter\n"
    "w, h = 2400, 1600\n"
    "base = Image.radial_gradient('L').resize((w, h))\n"
    "noise = Image.effect_noise((w, h), 40).filter(ImageFilter.GaussianBlur(2))\n"
    "im = Image.merge('RGB', (base, noise, Image.linear_gradient('L').resize((w, h))))\n"
    "d = ImageDraw.Draw(im)\n"
    "for i in range(12):\n"
    "    d.ellipse([150 * i, 90 * i, 150 * i + 500, 90 * i + 300], outline=(250, 240 - 15 * i, 20), width=9)\n"
    "    d.rectangle([2300 - 170 * i, 60 * i, 2390 - 170 * i, 60 * i + 700], fill=(20 * i, 90, 200 - 10 * i))\n"
    "im.save('photo_base.jpg', quality=90)\n"
    "im.save('photo_progressive.jpg', quality=90, progressive=True)\n"
    "im.quantize(256).save('photo.gif')\n"
    "open('result.tmp', 'w').write('made')\n"
    "PY";

// One WIC decode of a file into 24-bit BGR rows (indexed pictures into
// 32-bit BGRA, the form the platform's converter gives them); false on
// failure.
bool DecodeWic(IWICImagingFactory *factory, const std::wstring &path, bool indexed, std::vector<BYTE> &pixels)
{
    IWICBitmapDecoder *decoder = nullptr;
    IWICBitmapFrameDecode *frame = nullptr;
    IWICFormatConverter *converter = nullptr;
    bool ok = SUCCEEDED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                                      WICDecodeMetadataCacheOnDemand, &decoder)) &&
              SUCCEEDED(decoder->GetFrame(0, &frame)) &&
              SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
              SUCCEEDED(converter->Initialize(frame, indexed ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR,
                                                       WICBitmapDitherTypeNone, nullptr, 0.0,
                                                       WICBitmapPaletteTypeCustom));
    UINT w = 0, h = 0;
    if (ok) ok = SUCCEEDED(converter->GetSize(&w, &h));
    if (ok) {
        UINT stride = indexed ? w * 4 : (w * 3 + 3) & ~3u;
        pixels.resize((size_t)stride * h);
        ok = SUCCEEDED(converter->CopyPixels(nullptr, stride, (UINT)pixels.size(), pixels.data()));
    }
    if (converter) converter->Release();
    if (frame) frame->Release();
    if (decoder) decoder->Release();
    return ok;
}

std::wstring Wide(const std::string &s)
{
    wchar_t w[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w, MAX_PATH);
    return w;
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 7;
    if (runs < 1 || runs > 1000) runs = 7;
    printf("%s\n", ExecutionNote());
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string dir = std::string(folder) + "qvpictures_bench";
    CreateDirectoryA(dir.c_str(), nullptr);
    if (RunNativeScript(dir, kMakePhotograph, 300000).empty()) {
        printf("the photograph could not be made with Pillow\n");
        return 1;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    IWICImagingFactory *factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                (void **)&factory))) {
        printf("no imaging component\n");
        return 1;
    }
    struct {
        const char *what, *file;
        bool gif;
    } inputs[] = {
        {"baseline JPEG", "photo_base.jpg", false},
        {"progressive JPEG", "photo_progressive.jpg", false},
        {"GIF", "photo.gif", true},
    };
    printf("2400 x 1600 photograph, %d runs each\n", runs);
    int failures = 0;
    for (auto &in : inputs) {
        std::string path = dir + "\\" + in.file;
        std::vector<double> ours, wic;
        std::vector<BYTE> pixels;
        for (int r = 0; r < runs; r++) {
            double t = Now();
            HGLOBAL dib = in.gif ? LoadGifImageMemFnHB(path.c_str(), 0, 0) : ReadJPEGFile(path.c_str());
            ours.push_back((Now() - t) * 1000);
            if (!dib) {
                failures++;
                printf("%s: QV decoder FAILED\n", in.file);
            }
            else GlobalFree(dib);
            t = Now();
            if (!DecodeWic(factory, Wide(path), in.gif, pixels)) {
                failures++;
                printf("%s: WIC FAILED\n", in.file);
            }
            wic.push_back((Now() - t) * 1000);
        }
        double a = Median(ours), b = Median(wic);
        printf("%-17s %s %8.1f ms   WIC %8.1f ms   ratio %5.2f (target: within 2x)\n", in.what,
               in.gif ? "QVGIF" : "QVJPG", a, b, b > 0 ? a / b : 0.0);
    }
    if (failures) printf("%d decodes FAILED\n", failures);
    factory->Release();
    CoUninitialize();
    return failures ? 1 : 0;
}
