#!/usr/bin/python3
"""Outside check of the utility library's export tables, read with pefile
from the built DLLs: every export has its plain name (no "@n" or leading
underscore of a decorated stdcall name), the labeller build QVLIB offers
every function its callers name, the ODBC library under its labeller name
offers the calls they make, and TqLib's and ZSLib's tables stay as
they were.

usage: util_exports_check.py BIN_FOLDER"""
import os
import sys

import pefile

# What the labeller side calls of the utility library.
QVLIB_CALLED = """
    AppendNullFnV CenterDialogFnV ChangeExtendFnPUB ChangeFileSizeFnB CheckSqlNameFnV
    ChkDateTimeFmtFnBL ConfirmMessageFnSW ConvertDateTimeFmtFnV CopyDbsStructToTmpFileFnSW
    CopyFileDataFnSW CreateFileFnHF CreateFileFnHL DecodeFnBL DoChangeDoReturn DoEventsFnV
    ErrorMessageByStrFnV ErrorMessageFnV FreeTmpBufFnV GetBaseYear GetColumnNameFnV
    GetFileNameFnSW GetFileNameOfTempFileFnPCH GetFileNameSFnSW GetFullFileNameFnBL
    GetHstStatusFnBL GetModuleDirectory GetPathFromFileNameFnV GetPureFileNameFnV
    GetSpecialStringExFnSW GetSpecialStringFnSW GetSystemCharset GetTempFileNameFnPUB
    GetTempPathFnPUB GetTmpBufFnPV HstSortMultiColumnFnV IfChangePathFnV IsEmptyStrFnB
    IsFileExistFnBL IsNoReturnKanjiCharFnBL IsWindowsNTFnB LoadDbsInfoFnHF LoadDbsListFnV
    LoadDialogItemsFnV LoadStringFnI OpenFileFnExHF OpenFileFnHF OpenFileFnHL PastePosRecordIO
    PrintPosRecordIO QvGetConstStringEx QvGetConstWChar QvGetConstWCharEx ReadStringFnSL
    SearchDataNoFnSW SeparateString SetErrorMessageTypeFnV SetImeStateFnV SetPrintStatus
    SetVBErrorTypeFnV SetVBMsgFnV SetVBWndFnV SetWaitCursorFnV ShellSortFnV ShowLastErrorFnV
    ShowODBCErrorFnBL ShowWaitMessageFnH SortMultiColumnFnV StrPadFnV StrcmpByFlagFNI
    SysLogMainEx UpdateWindowTitleFnV VBLoadIniStrFnI WarningMessageFnV WriteCharFnB WriteLogFnV
    WriteStringFnUL ZOLGetIniFileName btom getwordlength hantozen isdigit2 iskanji iskanjiex
    nthctype_ex qvceil qverrno qvfloor qvmod zentohan
""".split()

# What the labeller side calls of the ODBC library, loaded as QvZoODBC.dll.
QVODBC_CALLED = "ODBCMain QvConnectOdbc QvExecSqlCommand QvExecSqlParams QvGetOdbcError QvGetIdentifierQuote".split()

TQLIB_EXPORTS = """
    AdjustBufSizeFnSW AppendNullFnV CenterDialogFnV ChangeExtendFnPUB ChangeFileSizeFnB
    CheckDirL CheckMutexWindow CheckPasswordFnBL CheckSqlNameFnV ChkDateTimeFmtFnBL
    ConfirmMessageFnSW ConvACP2UTF8 ConvCharset2CodePage ConvCharset2LangID ConvCodePage2Charset
    ConvLangID2Charset ConvLocale2Charset ConvLocale2Codepage ConvMultiByte2WideChar
    ConvMultiBytes2MultiBytes ConvUTF82ACP ConvWideChar2MultiByte ConvertDateTimeFmtFnV
    CopyDbsStructToTmpFileFnSW CopyFileDataFn32SW CopyFileDataFnSW CreateFileFnHF CreateFileFnHL
    CreateTmpFileFnHF CreateTmpFileFnHL DecodeFnBL DeleteSpaceFnV DeltreeFnB DoEventsFnV
    EncodeFnBL ErrorMessageByStrFnV ErrorMessageFnV FindByteArray FreeConvBuffer FreeTmpBufFnV
    GetColumnNameFnV GetDefPrinterTypeList GetDefaultCharset GetDirNameFnSW GetDlgItemDoubleFnDB
    GetDlgItemFloatFnFL GetDlgItemIntEx GetDlgItemIntFnSW GetDlgItemLongFnSL GetDlgItemMmExFnSW
    GetDlgItemMmFnSW GetErrorMessageFnPUB GetFileExtFnV GetFileNameExFnSW GetFileNameFnSW
    GetFileNameOfTempFileFnPCH GetFileNameSFnSW GetHstStatusFnBL GetJointConditionSqlStringFnV
    GetJuliandateFnV GetKJStringControlFlgFnV GetLangBufferLength GetLanguageId
    GetLastErrorFnPUB GetLibHandleFnH GetLibResInstance GetLocaleName GetModuleDirectory
    GetPathFromFileNameFnV GetPureFileNameFnV GetRMStringControlFlgFnV GetSpecialStringExFnSW
    GetSpecialStringFnSW GetStaticStringExFnPUB GetStaticStringFnPUB GetSystemCharset
    GetSystemFlagFnV GetSystemTypeFnUB GetTempFileNameFnPUB GetTempPathFnPUB GetTmpBufFnPV
    GetVersionStringFnPUB GetWindowsStateFnUI HanToZenFnI ImeEditProc InitCombineBoxFnV
    InitComboBoxExFnV InputFileNameFnSW IsCharValidInFileNameFnBL IsEmptyStrFnB IsEncodedFnBL
    IsEndOfFileFnB IsFileCanReadFnB IsFileExistFnBL IsHookOkFnBL IsInvalidZenInStrFnB
    IsKanjiInFnBL IsMBCharsetFnBL IsMultiByteWindowFnBL IsMustReturnKanjiCharFnBL
    IsNoReturnKanjiCharFnBL IsOnlyDigitFnBL IsOnlyRomanFnBL IsWindowsNTFnB JisSToSJisSFnUW
    JisToSJisFnUW LoadDbsInfoFnHF LoadDbsListFnV MakeDir NeedAddIndexInHstFnBL
    NotValidForLineHeadDBFnBL OpenFile2FnHL OpenFileExFnHL OpenFileFnHF OpenFileFnHL
    ParseStringFnUL QvCounter QvFindOneFile QvGetConstString QvGetConstStringEx QvGetConstWChar
    QvGetConstWCharEx QvGetLastError QvRTrim2 QvSetLastError ReadStringFnUL ReleaseLangBuffer
    ReserveLangBuffer SaveTextDatabaseFnSW SelectMessageFnV SetDisplayOptionFnBL
    SetDlgItemDoubleFnV SetDlgItemFloatFnV SetDlgItemLongFnV SetDlgItemMmExFnV SetDlgItemMmFnV
    SetImeStateExFnV SetImeStateFnV SetMenuStateFnV SetPasswordFnBL SetTextSeparaterFnV
    SetWaitCursorFnV ShellSortFnV ShowAboutMessageFnV ShowLastErrorFnV ShowODBCErrorFnBL
    ShowWaitMessageFnH SortMultiColumnFnV StrAllZenFnB StrcmpByFlagFNI SwitchMenuFnV TQ3Kisdigit
    TQIsRomaEscChar TQS_GET_MAX_CONNECTION TestFileShare TrimTailFnV UpdateWindowTitleFnV
    WriteCharFnB WriteLogFnV WriteStringFnUL XferHanToZenExFnV XferHanToZenFnV XferHanToZenTFnV
    XferZenToHanEXFnV XferZenToHanFnV ZOLGetIniFileName ZOLGetIniFullName btom btomLEX dmm2dot
    dmm2dot_rd dmm2dot_ru dot2dmm dot2dmm_rd dot2dmm_ru hantozen isdigit2 ishankatakana iskanji
    iskanji2 iskanji2ex iskanjiex isroman2 lstrrev mbstrchr mbstrrchr nthctype nthctype_ex
    qv_intdigits qv_round qv_strncpy2 qv_strnlen qv_uintdigits qvlibWriteLog s_enable_log s_log
    s_printd zentohan
""".split()

ZSLIB_EXPORTS = """
    AdjustBufSizeFnSW AppendNullFnV CenterDialogFnV ChangeExtendFnPUB ChangeFileSizeFnB
    CheckMutexWindow CheckSqlNameFnV ChkDateTimeFmtFnBL ConfirmMessageFnSW ConvACP2UTF8
    ConvCharset2CodePage ConvCharset2LangID ConvCodePage2Charset ConvLangID2Charset
    ConvLocale2Charset ConvLocale2Codepage ConvMultiByte2WideChar ConvMultiBytes2MultiBytes
    ConvUTF82ACP ConvWideChar2MultiByte ConvertDateTimeFmtFnV CopyDbsStructToTmpFileFnSW
    CopyFileDataFn32SW CopyFileDataFnSW CreateFileFnHF CreateFileFnHL CreateTmpFileFnHF
    CreateTmpFileFnHL DecodeFnBL DeleteSpaceFnV DeltreeFnB DoEventsFnV EncodeFnBL
    ErrorMessageByStrFnV ErrorMessageFnV FindByteArray FreeConvBuffer FreeTmpBufFnV
    GetColumnNameFnV GetDefPrinterTypeList GetDefaultCharset GetDirNameFnSW GetDlgItemDoubleFnDB
    GetDlgItemFloatFnFL GetDlgItemIntEx GetDlgItemIntFnSW GetDlgItemLongFnSL GetDlgItemMmExFnSW
    GetDlgItemMmFnSW GetErrorMessageFnPUB GetFileExtFnV GetFileNameExFnSW
    GetFileNameOfTempFileFnPCH GetFileNameSFnSW GetHstStatusFnBL GetJointConditionSqlStringFnV
    GetLangBufferLength GetLangFontFnH GetLanguageId GetLastErrorFnPUB GetLibHandleFnH
    GetLibResInstance GetLocaleName GetMenuOffsetFnUB GetModuleDirectory GetPathFromFileNameFnV
    GetPureFileNameFnV GetSpecialStringExFnSW GetSpecialStringFnSW GetStaticStringExFnPUB
    GetStaticStringFnPUB GetSystemCharset GetSystemFlagFnV GetSystemTypeFnUB
    GetTempFileNameFnPUB GetTempPathFnPUB GetTmpBufFnPV GetVersionStringFnPUB
    GetWindowsStateFnUI HanToZenFnI ImeEditProc InitCombineBoxFnV InitialLangMenuFnV
    InputFileNameFnSW IsCharValidInFileNameFnBL IsEmptyStrFnB IsEncodedFnBL IsEndOfFileFnB
    IsFileCanReadFnB IsFileExistFnBL IsHookOkFnBL IsInvalidZenInStrFnB IsKanjiInFnBL
    IsMultiByteWindowFnBL IsMustReturnKanjiCharFnBL IsNoReturnKanjiCharFnBL IsOnlyDigitFnBL
    IsOnlyRomanFnBL IsWindowsNTFnB JisSToSJisSFnUW JisToSJisFnUW LoadDbsInfoFnHF LoadDbsListFnV
    LoadDialogItemsExFnV LoadDialogItemsFnV LoadMenuItemsExFnV LoadMenuItemsFnV LoadStringFnI
    LoadSubMenuItemsFnV NeedAddIndexInHstFnBL NotValidForLineHeadDBFnBL OpenFile2FnHL
    OpenFileExFnHL OpenFileFnHF OpenFileFnHL OutputDebugBinary QvFindOneFile QvGetConstString
    QvGetConstStringEx QvGetConstWChar QvGetConstWCharEx QvGetLastError QvRTrim2 QvSetLastError
    ReadStringFnUL ReleaseLangBuffer ReserveLangBuffer SaveTextDatabaseFnSW SetDlgItemDoubleFnV
    SetDlgItemFloatFnV SetDlgItemLongFnV SetDlgItemMmExFnV SetDlgItemMmFnV SetImeStateExFnV
    SetImeStateFnV SetMenuStateFnV SetTextSeparaterFnV SetThreadMessageSink SetWaitCursorFnV
    ShellSortFnV ShowAboutMessageFnV ShowLastErrorFnV ShowWaitMessageFnH SortMultiColumnFnV
    StrAllZenFnB StrcmpByFlagFNI SwitchLanguageFnV SwitchMenuFnV TrimTailFnV
    UpdateWindowTitleFnV WriteCharFnB WriteLogFnV WriteStringFnUL XferHanToZenExFnV
    XferHanToZenFnV XferZenToHanEXFnV XferZenToHanFnV ZOLGetIniFileName ZOLGetIniFullName btom
    dmm2dot dmm2dot_rd dmm2dot_ru dot2dmm dot2dmm_rd dot2dmm_ru hantozen isdigit2 ishankatakana
    iskanji iskanji2 iskanji2ex iskanjiex isroman2 lstrrev mbstrchr mbstrrchr nthctype
    nthctype_ex qv_round qv_strncpy2 s_enable_log s_log s_printd strreplace strshift zentohan
""".split()


def exports(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]])
    names = [e.name.decode("ascii") for e in pe.DIRECTORY_ENTRY_EXPORT.symbols if e.name]
    pe.close()
    return names


def main(folder):
    failures = []
    tables = {}
    for dll in ("QVLIB.dll", "TqLib.dll", "ZSLib.dll", "QvZoODBC.dll"):
        names = exports(os.path.join(folder, dll))
        tables[dll] = set(names)
        decorated = [n for n in names if "@" in n or n.startswith("_")]
        if decorated:
            failures.append(f"{dll}: decorated names {decorated}")
        if len(names) != len(set(names)):
            failures.append(f"{dll}: a name exported twice")
    missing = sorted(set(QVLIB_CALLED) - tables["QVLIB.dll"])
    if missing:
        failures.append(f"QVLIB.dll lacks {missing}")
    missing = sorted(set(QVODBC_CALLED) - tables["QvZoODBC.dll"])
    if missing:
        failures.append(f"QvZoODBC.dll lacks {missing}")
    for dll, want in (("TqLib.dll", TQLIB_EXPORTS), ("ZSLib.dll", ZSLIB_EXPORTS)):
        got = tables[dll]
        if got != set(want):
            failures.append(f"{dll}: gained {sorted(got - set(want))}, lost {sorted(set(want) - got)}")
    for f in failures:
        print(f)
    print("QVLIB.dll: %d exports, TqLib.dll: %d, ZSLib.dll: %d; %d failures"
          % (len(tables["QVLIB.dll"]), len(tables["TqLib.dll"]), len(tables["ZSLib.dll"]), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
