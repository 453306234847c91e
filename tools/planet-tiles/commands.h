#pragma once

// Each command gets the arguments after its name and returns the process exit code.
namespace tiles {

int RunInspect(int argc, char** argv);
int RunNoiseTexture(int argc, char** argv);
int RunBake(int argc, char** argv);
int RunServe(int argc, char** argv);
int RunPicture(int argc, char** argv);

}  // namespace tiles
