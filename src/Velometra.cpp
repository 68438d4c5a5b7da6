// Velometra: a dial gauge and a tank, simulated side by side for the classroom.
#include "Unit1.h"
#include "platform/Platform.h"

int main(int /*argc*/, char** argv) {
    // The command line is not read: the toolkit is handed the program name alone.
    return vcl::RunProgram(argv[0], [] {
        vcl::Application->Initialize();
        vcl::Application->MainFormOnTaskBar = true;
        vcl::Application->CreateForm(Form1);
        vcl::Application->Run();
    });
}
