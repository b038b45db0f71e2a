// The plug-in as the host sees it: the library and its entries by name.
#pragma once

#include <windows.h>

#include <string>

struct Plugin {
    using Text0 = const char*(__stdcall*)();
    using Int0 = int(__stdcall*)();
    using Int1 = int(__stdcall*)(int);
    using Int2 = int(__stdcall*)(int, int);
    using TextOfText = const char*(__stdcall*)(const char*);
    using TextOfInt = const char*(__stdcall*)(int);
    using IntOfText = int(__stdcall*)(const char*);
    using IntOf3Texts = int(__stdcall*)(const char*, const char*, const char*);
    using TextOf4Texts = const char*(__stdcall*)(const char*, const char*, const char*, const char*);
    using Meter3 = const char*(__stdcall*)(int, const char*, const char*, const char*);
    using Meter2 = const char*(__stdcall*)(int, const char*, const char*);
    using Meter1 = const char*(__stdcall*)(int, const char*);

    HMODULE module = nullptr;
    Text0 init = nullptr;
    Int0 dlltype = nullptr;
    Int2 dllstartup = nullptr;
    Int1 dllshutdown = nullptr;
    TextOfText getparam = nullptr;
    TextOfInt getinfo = nullptr;
    Int0 configure = nullptr;
    Meter3 programOversigt = nullptr;
    Meter2 ikon = nullptr;
    Meter1 toolTip = nullptr;
    Int0 sendoraStartup = nullptr;
    Int0 cachePaths = nullptr;
    IntOfText writeToLog = nullptr;
    IntOf3Texts downloadTvGuide = nullptr;
    TextOf4Texts downloadCategory = nullptr;
    IntOfText cacheTvGuide = nullptr;

    // Loads the library and looks up every entry; false (with a reason) when
    // the library or one of the host protocol entries is missing.
    bool Load(const std::string& path, std::string& error) {
        module = LoadLibraryA(path.c_str());
        if (!module) {
            error = "cannot load " + path;
            return false;
        }
        Find(init, "init");
        Find(dlltype, "dlltype");
        Find(dllstartup, "dllstartup");
        Find(dllshutdown, "dllshutdown");
        Find(getparam, "getparam");
        Find(getinfo, "getinfo");
        Find(configure, "configure");
        Find(programOversigt, "Program Oversigt");
        Find(ikon, "Ikon");
        Find(toolTip, "ToolTip");
        Find(sendoraStartup, "SENDORASTARTUP");
        Find(cachePaths, "CACHEPATHS");
        Find(writeToLog, "WRITETOLOG");
        Find(downloadTvGuide, "DOWNLOADTVGUIDE");
        Find(downloadCategory, "DOWNLOADCATEGORY");
        Find(cacheTvGuide, "CACHETVGUIDE");
        if (!init || !dlltype || !dllstartup || !dllshutdown || !getparam || !getinfo) {
            error = path + " lacks an entry of the host protocol";
            return false;
        }
        return true;
    }

    bool Has(const std::string& name) const {
        return name == "quit" || name == "unload" || name == "load" ||
               (module && GetProcAddress(module, name.c_str()) != nullptr);
    }

    // Unloads the library, as a host does when the user removes the plug-in;
    // every entry is forgotten.
    void Unload() {
        if (module) FreeLibrary(module);
        *this = Plugin();
    }

private:
    template <typename F>
    void Find(F& entry, const char* name) {
        entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
};
