// The test's stand-in for the app's Java web view: one object, whose methods record the calls
// the library makes.
package org.mirtel.utilities;

import java.util.ArrayList;
import java.util.List;

public class VXWebView {
    private static final VXWebView view = new VXWebView();
    private static final List<String> calls = new ArrayList<>();

    private static synchronized void record(String call) { calls.add(call); }

    public static synchronized String takeCalls() {
        String joined = String.join("|", calls);
        calls.clear();
        return joined;
    }

    public static Object getVXWebView() { return view; }

    public void displayWebView(int x, int y, int width, int height) {
        record("displayWebView " + x + " " + y + " " + width + " " + height);
    }

    public void updateURL(String url) { record("updateURL " + url); }

    public void removeWebView() { record("removeWebView"); }
}
