@Override
public final class Main extends Base {
  private static List<String> names = null;
  void run() { System.out.println("hi"); }
}
