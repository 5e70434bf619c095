#pragma once
// Gives the custom-painted views their accessible interfaces. Called once the application object
// exists, before any window is shown.
void InstallAccessibleViews();
