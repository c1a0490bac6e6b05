/*
 * Holds the known file types for pictures, video and audio as constant text in two forms: bare
 * extensions joined by semicolons, and file-dialog filters with descriptions and wildcard
 * patterns. Nothing ties the two forms together, so a new type has to be entered by hand in each
 * place where it belongs. Neighbouring literals are joined into one string, often in the middle of
 * an extension, so a piece cannot be moved or cut on its own.
 */
#include "core/nrcore.h"

// The file types the programs offer and test extensions against.
const WCHAR gszPictureSrcFileList[] =
    u"qvd;QNimage;QNpage;bmp;dib;rle;gif;ico;heic;cur;jbg;jp2;j2k;jpc;j2c;jpg;jpe;jpeg;mng;jng;p"
    u"ng;pcx;pgx;pnm;pgm;ppm;psd;ras;nef;crw;cr2;mrw;raf;erf;3fr;dcr;raw;rw2;dng;pef;x3f;arw;sr2"
    u";svg;dxf;mef;orf;ska;tga;tif;tiff;wbm;wbmp;webp;wmf;emf";
// Entries have no dot or wildcard and must be compared whole, as a plain search for pg would hit
// mpg. The lists overlap: gif is also a picture type and ogg also an audio type, so a caller
// testing one list after another gets an answer that depends on its order.
const WCHAR gszVideoSrcFileList[] =
    u"rm;rmvb;3gp;3g2;mpg;mpeg;mod;ts;dvr-ms;m2ts;mts;mov;qt;qsv;dv;dif;wmv;asf;vfw;avi;avs;amv;"
    u"mkv;webm;mp4;flv;fli;gif;dat;vob;xv;yuv;cpk;trp;bik;ogg;ogm;h264;264;m4v;f4v";
// The audio types come first, up to gsm; the rest are types from the video list, so a match does
// not mean a file with sound only. Some video types, such as webm and m4v, are left out.
const WCHAR gszAudioSrcFileList[] =
    u"ape;amr;flac;mp3;mpc;ogg;mka;wma;wav;wv;aac;ac3;aif;asf;mmf;pcm;tta;voc;m4a;m4r;mpa;ra;gsm"
    u";rm;rmvb;3gp;3g2;mpg;mpeg;mod;ts;dvr-ms;m2ts;mts;mov;qt;dv;dif;wmv;asf;vfw;avi;avs;amv;mkv"
    u";mp4;flv;fli;dat;vob;yuv;cpk;ogm";

// File-dialog filters: description "|" patterns "|" per row, then one more "|".
const WCHAR gszPictureSrcFileFilter[] =
    u"All Supported Picture Files|*.qvd;*.QNimage;*.QNpage;*.bmp;*.dib;*.rle;*.gif;*.ico;*.heic;"
    u"*.cur;*.jbg;*.jp2;*.j2k;*.jpc;*.j2c;*.jpg;*.jpe;*.jpeg;*.mng;*.jng;*.png;*.pcx;*.pgx;*.pnm"
    u";*.pgm;*.ppm;*.psd;*.ras;*.nef;*.crw;*.cr2;*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.rw2;*.dng"
    u";*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf;*.ska;*.svg;*.dxf;*.tga;*.tif;*.tiff;*.wbm;*.wbmp;*.w"
    u"ebp;*.wmf;*.emf|Quorvane Files (*.QNimage;*.QNpage)|*.QNimage;*.QNpage|QVD Files (*.qvd)|*"
    u".qvd|WebP Files (*.webp)|*.webp|BMP Files (*.bmp;*.dib;*.rle)|*.bmp;*.dib;*.rle|GIF Files "
    u"(*.gif)|*.gif|HEIC Files (*.heic)|*.heic|ICO Files (*.ico;*.cur)|*.ico;*.cur|JBG Files (*."
    u"jbg)|*.jbg|JP2 Files (*.jp2;*.j2k)|*.jp2;*.j2k|JPC Files (*.jpc;*.j2c)|*.jpc;*.j2c|JPG Fil"
    u"es (*.jpg;*.jpe;*.jpeg)|*.jpg;*.jpe;*.jpeg|MNG Files (*.mng;*.jng;*.png)|*.mng;*.jng;*.png"
    u"|PCX Files (*.pcx)|*.pcx|PGX Files (*.pgx)|*.pgx|PNM Files (*.pnm;*.pgm;*.ppm)|*.pnm;*.pgm"
    u";*.ppm|PSD Files (*.psd)|*.psd|RAS Files (*.ras)|*.ras|RAW Files (*.nef;*.crw;*.cr2;*.mrw;"
    u"*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf)|*.nef;*.crw;*.cr2"
    u";*.mrw;*.raf;*.erf;*.3fr;*.dcr;*.raw;*.dng;*.pef;*.x3f;*.arw;*.sr2;*.mef;*.orf|SKA Files ("
    u"*.ska)|*.ska|TGA Files (*.tga)|*.tga|TIF Files (*.tif;*.tiff)|*.tif;*.tiff|WBM Files (*.wb"
    u"m;*.wbmp)|*.wbm;*.wbmp|WMF EMF files (*.wmf;*.emf)|*.wmf;*.emf|All Files (*.*)|*.*||";
// The first row repeats gszVideoSrcFileList with "*." before each entry. In the format rows after
// it the patterns stand twice, in parentheses as text to show and after the bar as the filter
// itself, and both need changing together.
const WCHAR gszVideoSrcFileFilter[] =
    u"All Supported Video Files|*.rm;*.rmvb;*.3gp;*.3g2;*.mpg;*.mpeg;*.mod;*.ts;*.dvr-ms;*.m2ts;"
    u"*.mts;*.mov;*.qt;*.qsv;*.dv;*.dif;*.wmv;*.asf;*.vfw;*.avi;*.avs;*.amv;*.mkv;*.webm;*.mp4;*"
    u".flv;*.fli;*.gif;*.dat;*.vob;*.xv;*.yuv;*.cpk;*.trp;*.bik;*.ogg;*.ogm;*.h264;*.264;*.m4v;*"
    u".f4v|Real Media Files (*.rm;*.rmvb)|*.rm;*.rmvb|3GPP Files (*.3gp;*.3g2)|*.3gp;*.3g2|MPEG "
    u"Files (*.mpg;*.mpeg)|*.mpg;*.mpeg|MOD Files (*.mod)|*.mod|MPEG-TS Files (*.ts;*.trp)|*.ts;"
    u"*.trp|DVR-MS Files (*.dvr-ms)|*.dvr-ms|AVCHD Files (*.m2ts;*.mts)|*.m2ts;*.mts|QuickTime F"
    u"iles (*.mov;*.qt)|*.mov;*.qt|QSV Files (*.qsv)|*.qsv|DV Files (*.dv;*.dif)|*.dv;*.dif|Wind"
    u"ows Media Files (*.wmv;*.asf)|*.wmv;*.asf|AVI Files (*.avi;*.vfw;*.avs)|*.avi;*.vfw;*.avs|"
    u"AMV Files (*.amv)|*.amv|Matroska Files (*.mkv)|*.mkv|WebM Files (*.webm)|*.webm|MP4 Files "
    u"(*.mp4;*.m4v)|*.mp4;*.m4v|Flash Video Files (*.flv;*.f4v)|*.flv;*.f4v|FLI Files (*.fli)|*."
    u"fli|GIF Files (*.gif)|*.gif|VCD Files (*.dat)|*.dat|DVD Files (*.vob)|*.vob|XV Files (*.xv"
    u")|*.xv|CPK Files (*.cpk)|*.cpk|Bink Files (*.bik)|*.bik|Ogg Files (*.ogg;*.ogm)|*.ogg;*.og"
    u"m|H.264 Files (*.h264;*.264)|*.h264;*.264|YUV Files (*.yuv)|*.yuv|All Files (*.*)|*.*||";
// The audio rows are offered under both names.
#define QV_AUDIO_FILTER \
    u"All Supported Audio&Video Files|*.ape;*.amr;*.flac;*.mp3;*.mpc;*.ogg;*.mka;*.wma;*.wav;*.w" \
    u"v;*.aac;*.ac3;*.aif;*.asf;*.mmf;*.pcm;*.tta;*.voc;*.m4a;*.m4r;*.mpa;*.ra;*.gsm;*.rm;*.rmvb" \
    u";*.3gp;*.3g2;*.mpg;*.mpeg;*.mod;*.ts;*.dvr-ms;*.m2ts;*.mts;*.mov;*.qt;*.dv;*.dif;*.wmv;*.a" \
    u"sf;*.vfw;*.avi;*.avs;*.amv;*.mkv;*.mp4;*.flv;*.fli;*.dat;*.vob;*.yuv;*.cpk;*.ogm|All Suppo" \
    u"rted Audio Files|*.ape;*.amr;*.flac;*.mp3;*.mpc;*.ogg;*.mka;*.wma;*.wav;*.wv;*.aac;*.ac3;*" \
    u".aif;*.mmf;*.pcm;*.tta;*.voc;*.m4a;*.m4r;*.mpa;*.ra;*.gsm|All Supported Video Files|*.rm;*" \
    u".rmvb;*.3gp;*.3g2;*.mpg;*.mpeg;*.mod;*.ts;*.dvr-ms;*.m2ts;*.mts;*.mov;*.qt;*.qsv;*.dv;*.di" \
    u"f;*.wmv;*.asf;*.vfw;*.avi;*.avs;*.amv;*.mkv;*.webm;*.mp4;*.flv;*.fli;*.gif;*.dat;*.vob;*.x" \
    u"v;*.yuv;*.cpk;*.trp;*.bik;*.ogg;*.ogm;*.h264;*.264;*.m4v;*.f4v|AAC Files (*.aac)|*.aac|AC3" \
    u" Files (*.ac3)|*.ac3|AIFF Files (*.aif)|*.aif|AMR Files (*.amr)|*.amr|APE Files (*.ape)|*." \
    u"ape|FLAC Files (*.flac)|*.flac|GSM Files (*.gsm)|*.gsm|M4A Files (*.m4a;*.m4r)|*.m4a;*.m4r" \
    u"|Matroska Audio Files (*.mka)|*.mka|MMF Files (*.mmf)|*.mmf|MP3 Files (*.mp3;*.mpa)|*.mp3;" \
    u"*.mpa|MPC Files (*.mpc)|*.mpc|Ogg Files (*.ogg)|*.ogg|PCM Files (*.pcm)|*.pcm|RealAudio Fi" \
    u"les (*.ra)|*.ra|TTA Files (*.tta)|*.tta|VOC Files (*.voc)|*.voc|WAV Files (*.wav)|*.wav|Wa" \
    u"vPack Files (*.wv)|*.wv|WMA Files (*.wma)|*.wma|All Files (*.*)|*.*||"
// The macro is expanded twice, which gives two arrays with equal text but different addresses, so
// compare them by content.
const WCHAR gszAudioSrcFileFilter[] = QV_AUDIO_FILTER;
// Unlike the bare extension lists above, this holds filter rows with descriptions and bars, so it
// cannot be split at semicolons to test an extension.
const WCHAR gszAudioOnlySrcFileList[] = QV_AUDIO_FILTER;
