#pragma once
// Gives the custom-painted views their accessible interfaces, ties dialog fields to their labels
// and names unnamed scroll bars as they are shown. Called once the application object exists,
// before any window is shown.
void InstallAccessibleViews();
