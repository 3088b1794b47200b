// The test's stand-in for the app's Java bridge class: its static methods record the calls the
// library makes and answer through the native methods, some from a thread of their own (as the
// app's UI thread would).
package qel.game.mobrun;

import java.util.ArrayList;
import java.util.List;

public class Bridge {
    private static final List<String> calls = new ArrayList<>();

    private static synchronized void record(String call) { calls.add(call); }

    public static synchronized String takeCalls() {
        String joined = String.join("|", calls);
        calls.clear();
        return joined;
    }

    private static void onOtherThread(Runnable answer) {
        Thread thread = new Thread(answer);
        thread.start();
        try {
            thread.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    public static void getTimeOffset() {
        record("getTimeOffset");
        onOtherThread(() -> setTimeOffset(-50));
    }

    public static void googlePlusLogin() {
        record("googlePlusLogin");
        onOtherThread(() -> googlePlusLoginSuccess("Zo\u00eb", "zoe@example.org", "http://pics/zoe.png"));
    }

    public static void logOut() {
        record("logOut");
        logouted();
    }

    public static void buy(int itemId) {
        record("buy " + itemId);
        InAppPurchase(itemId);
    }

    public static void hideBanner() {
        record("hideBanner");
        stopActivityIndicator();
    }

    public static native void googlePlusLoginSuccess(String name, String email, String pictureUrl);
    public static native void logouted();
    public static native void setTimeOffset(int seconds);
    public static native void InAppPurchase(int itemId);
    public static native void stopActivityIndicator();
}
