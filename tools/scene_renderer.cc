#include "tools/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "tools/scene_noise.h"
#include "tools/scene_random.h"
#include "tools/scene_textures.h"

namespace trellon::scenes {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int kSamplesPerAxis = 2;

enum class Surface { kSky, kGround, kFacade, kPost, kCrown };

struct Hit {
  double t = kInfinity;
  Surface surface = Surface::kSky;
  int object = -1;
};

cv::Vec3d CrownCentre(const Post& post) {
  return cv::Vec3d(post.x, post.height + 0.75 * post.crown_radius, post.z);
}

// Distance along the ray to a vertical cylinder between y = 0 and its height, or infinity.
double HitPost(const cv::Vec3d& origin, const cv::Vec3d& direction, const Post& post) {
  const double ox = origin[0] - post.x, oz = origin[2] - post.z;
  const double a = direction[0] * direction[0] + direction[2] * direction[2];
  if (a < 1e-12) return kInfinity;
  const double b = ox * direction[0] + oz * direction[2];
  const double c = ox * ox + oz * oz - post.radius * post.radius;
  const double discriminant = b * b - a * c;
  if (discriminant < 0.0) return kInfinity;
  const double t = (-b - std::sqrt(discriminant)) / a;
  if (t <= 1e-6) return kInfinity;
  const double y = origin[1] + t * direction[1];
  return y >= 0.0 && y <= post.height ? t : kInfinity;
}

double HitSphere(const cv::Vec3d& origin, const cv::Vec3d& direction, const cv::Vec3d& centre,
                 double radius) {
  const cv::Vec3d o = origin - centre;
  const double b = o.dot(direction);
  const double c = o.dot(o) - radius * radius;
  const double discriminant = b * b - c;  // direction is a unit vector
  if (discriminant < 0.0) return kInfinity;
  const double t = -b - std::sqrt(discriminant);
  return t > 1e-6 ? t : kInfinity;
}

double HitFacade(const cv::Vec3d& origin, const cv::Vec3d& direction, const Facade& facade) {
  if (std::abs(direction[0]) < 1e-12) return kInfinity;
  const double t = (facade.side * facade.offset - origin[0]) / direction[0];
  if (t <= 1e-6) return kInfinity;
  const double y = origin[1] + t * direction[1];
  const double z = origin[2] + t * direction[2];
  return y >= 0.0 && y <= facade.height && z >= facade.z_begin && z <= facade.z_end ? t : kInfinity;
}

// Where each post and crown can appear in the picture, so a camera ray tests only the objects
// whose box contains its pixel.
struct ScreenBox {
  double x0 = -kInfinity, y0 = -kInfinity, x1 = kInfinity, y1 = kInfinity;
  bool Contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

ScreenBox BoxOnScreen(const Camera& camera, const cv::Vec3d& low, const cv::Vec3d& high) {
  ScreenBox box{kInfinity, kInfinity, -kInfinity, -kInfinity};
  for (int corner = 0; corner < 8; ++corner) {
    const cv::Vec3d point((corner & 1) ? high[0] : low[0], (corner & 2) ? high[1] : low[1],
                          (corner & 4) ? high[2] : low[2]);
    cv::Point2d pixel;
    // A corner near or behind the camera: the object may cover any part of the picture.
    if ((point - camera.position).dot(camera.forward) < 0.05 || !camera.Project(point, &pixel)) {
      return ScreenBox();
    }
    box.x0 = std::min(box.x0, pixel.x - 1.0);
    box.x1 = std::max(box.x1, pixel.x + 1.0);
    box.y0 = std::min(box.y0, pixel.y - 1.0);
    box.y1 = std::max(box.y1, pixel.y + 1.0);
  }
  return box;
}

struct ScreenBoxes {
  std::vector<ScreenBox> posts, crowns;
};

ScreenBoxes BoxesOnScreen(const SceneLayout& layout) {
  ScreenBoxes boxes;
  for (const Post& post : layout.posts) {
    boxes.posts.push_back(
        BoxOnScreen(layout.camera, cv::Vec3d(post.x - post.radius, 0.0, post.z - post.radius),
                    cv::Vec3d(post.x + post.radius, post.height, post.z + post.radius)));
    const cv::Vec3d centre = CrownCentre(post);
    const cv::Vec3d reach(post.crown_radius, post.crown_radius, post.crown_radius);
    boxes.crowns.push_back(post.crown_radius > 0.0
                               ? BoxOnScreen(layout.camera, centre - reach, centre + reach)
                               : ScreenBox{kInfinity, kInfinity, -kInfinity, -kInfinity});
  }
  return boxes;
}

// The nearest surface along a camera ray through pixel position (px, py).
Hit Trace(const SceneLayout& layout, const ScreenBoxes& boxes, double px, double py,
          const cv::Vec3d& origin, const cv::Vec3d& direction) {
  Hit hit;
  if (direction[1] < 0.0) {
    hit.t = -origin[1] / direction[1];
    hit.surface = Surface::kGround;
  }
  for (size_t i = 0; i < layout.facades.size(); ++i) {
    const double t = HitFacade(origin, direction, layout.facades[i]);
    if (t < hit.t) hit = {t, Surface::kFacade, int(i)};
  }
  for (size_t i = 0; i < layout.posts.size(); ++i) {
    const Post& post = layout.posts[i];
    if (boxes.posts[i].Contains(px, py)) {
      const double t = HitPost(origin, direction, post);
      if (t < hit.t) hit = {t, Surface::kPost, int(i)};
    }
    if (boxes.crowns[i].Contains(px, py)) {
      const double crown = HitSphere(origin, direction, CrownCentre(post), post.crown_radius);
      if (crown < hit.t) hit = {crown, Surface::kCrown, int(i)};
    }
  }
  return hit;
}

// Share of direct sunlight reaching a point: 0 behind a facade, a post or a crown (leaves let
// some light through in patches).
double Sunlit(const SceneLayout& layout, const cv::Vec3d& point) {
  const cv::Vec3d& sun = layout.light.toward_sun;
  for (const Facade& facade : layout.facades) {
    if (HitFacade(point, sun, facade) < kInfinity) return 0.0;
  }
  double light = 1.0;
  const double run_per_rise = std::sqrt(1.0 - sun[1] * sun[1]) / std::max(sun[1], 0.05);
  for (const Post& post : layout.posts) {
    // Objects farther away than their own shadow is long cannot shade this point.
    const double top = post.height + 1.75 * post.crown_radius;
    const double reach = top * run_per_rise + post.radius + post.crown_radius;
    const double dx = point[0] - post.x, dz = point[2] - post.z;
    if (dx * dx + dz * dz > reach * reach) continue;
    if (HitPost(point, sun, post) < kInfinity) return 0.0;
    if (post.crown_radius > 0.0) {
      const double t = HitSphere(point, sun, CrownCentre(post), post.crown_radius);
      if (t < kInfinity) {
        // Gaps between the leaves, as blobs on the shaded surface.
        const double gap = ValueNoise((point[0] + point[1]) * 4.0, point[2] * 4.0, 7);
        light = std::min(light, gap > 0.72 ? 0.6 : 0.0);
      }
    }
  }
  return light;
}

double Lighting(const SceneLayout& layout, const cv::Vec3d& point, const cv::Vec3d& normal) {
  const double facing = normal.dot(layout.light.toward_sun);
  if (facing <= 0.0) return layout.light.ambient;
  return layout.light.ambient + layout.light.sun * facing * Sunlit(layout, point + normal * 1e-4);
}

// Where the ray through (px, py) meets the ground, for the size of a sample's footprint.
bool GroundPoint(const Camera& camera, double px, double py, cv::Vec3d* point) {
  const cv::Vec3d direction = camera.RayThrough(px, py);
  if (direction[1] >= 0.0) return false;
  *point = camera.position + direction * (-camera.position[1] / direction[1]);
  return true;
}

Colour ShadeGround(const SceneLayout& layout, const cv::Vec3d& point, double px, double py,
                   double step) {
  // The footprint of one sample: how far the ground point moves over one sample step.
  cv::Vec3d right_point, down_point;
  double fx = 1e3, fz = 1e3;
  if (GroundPoint(layout.camera, px + step, py, &right_point) &&
      GroundPoint(layout.camera, px, py + step, &down_point)) {
    fx = std::abs(right_point[0] - point[0]) + std::abs(down_point[0] - point[0]);
    fz = std::abs(right_point[2] - point[2]) + std::abs(down_point[2] - point[2]);
  }
  const Colour colour = GroundColour(layout, point[0], point[2], fx, fz);
  return colour * Lighting(layout, point, cv::Vec3d(0, 1, 0));
}

// Colour seen by one sample; `hit` is what its ray meets.
Colour ShadeSample(const SceneLayout& layout, const Hit& hit, const cv::Vec3d& direction, double px,
                   double py, double step) {
  const Camera& camera = layout.camera;
  const double pixel_angle = step / camera.focal;
  if (hit.surface == Surface::kSky) return SkyColour(layout, direction, pixel_angle);

  const cv::Vec3d point = camera.position + direction * hit.t;
  const double footprint = hit.t * pixel_angle;
  Colour colour;
  switch (hit.surface) {
    case Surface::kGround:
      colour = ShadeGround(layout, point, px, py, step);
      break;
    case Surface::kFacade: {
      const Facade& facade = layout.facades[hit.object];
      const double grazing = std::max(0.05, std::abs(direction[0]));
      colour = FacadeColour(facade, point[2], point[1], footprint / grazing) *
               Lighting(layout, point, cv::Vec3d(-facade.side, 0, 0));
      break;
    }
    case Surface::kPost: {
      const Post& post = layout.posts[hit.object];
      const cv::Vec3d normal = cv::normalize(cv::Vec3d(point[0] - post.x, 0, point[2] - post.z));
      colour = post.colour * Lighting(layout, point, normal);
      break;
    }
    case Surface::kCrown: {
      const Post& post = layout.posts[hit.object];
      const cv::Vec3d normal = cv::normalize(point - CrownCentre(post));
      const double leaves =
          FractalNoise(point[0] + point[2], point[1], 0.6, 4, footprint, 171 + hit.object);
      colour = post.crown_colour * (1.0 + 1.2 * leaves) * Lighting(layout, point, normal);
      break;
    }
    case Surface::kSky:
      break;
  }
  const double haze = 1.0 - std::exp(-hit.t / layout.haze_distance);
  return colour + (HazeColour(layout) - colour) * haze;
}

}  // namespace

cv::Mat RenderSharp(const SceneLayout& layout) {
  cv::Mat picture(layout.height, layout.width, CV_32FC3);
  const Camera& camera = layout.camera;
  const ScreenBoxes boxes = BoxesOnScreen(layout);
  constexpr int kSamples = kSamplesPerAxis * kSamplesPerAxis;
  const double step = 1.0 / kSamplesPerAxis;
  const double first = -0.5 + 0.5 * step;  // sample centres inside the pixel around its centre
  // Texture detail is filtered to the pixel, not the sample: the samples resolve edges, and
  // finer texture would only be averaged away again.
  const double texture_step = 1.0;
  for (int y = 0; y < layout.height; ++y) {
    cv::Vec3f* row = picture.ptr<cv::Vec3f>(y);
    for (int x = 0; x < layout.width; ++x) {
      // Trace the samples first; where they all meet the same surface, its textures are
      // filtered over the pixel already and one look through the centre gives the same colour.
      Hit hits[kSamples];
      cv::Vec3d directions[kSamples];
      bool uniform = true;
      int band = 0;
      for (int s = 0; s < kSamples; ++s) {
        const int column = s % kSamplesPerAxis, row = s / kSamplesPerAxis;
        const double px = x + first + column * step;
        const double py = y + first + row * step;
        directions[s] = cv::normalize(camera.RayThrough(px, py));
        hits[s] = Trace(layout, boxes, px, py, camera.position, directions[s]);
        if (hits[s].surface == Surface::kGround) {
          const double ground_x = camera.position[0] + directions[s][0] * hits[s].t;
          const int sample_band = GroundBand(layout, ground_x);
          uniform = uniform && (s == 0 || sample_band == band);
          band = sample_band;
        }
        uniform = uniform && hits[s].surface == hits[0].surface && hits[s].object == hits[0].object;
      }
      Colour mean(0, 0, 0);
      if (uniform) {
        const cv::Vec3d centre = cv::normalize(camera.RayThrough(x, y));
        mean = ShadeSample(layout, Trace(layout, boxes, x, y, camera.position, centre), centre, x,
                           y, texture_step);
      } else {
        for (int s = 0; s < kSamples; ++s) {
          const int column = s % kSamplesPerAxis, row = s / kSamplesPerAxis;
          const double px = x + first + column * step;
          const double py = y + first + row * step;
          mean += ShadeSample(layout, hits[s], directions[s], px, py, texture_step);
        }
        mean *= 1.0 / kSamples;
      }
      row[x] = cv::Vec3f(float(mean[0]), float(mean[1]), float(mean[2]));
    }
  }
  return picture;
}

cv::Mat RenderScene(const SceneLayout& layout) {
  cv::Mat sharp = RenderSharp(layout);
  cv::Mat blurred;
  // Reflected borders keep the picture's edges from darkening.
  cv::GaussianBlur(sharp, blurred, cv::Size(0, 0), layout.blur_sigma, layout.blur_sigma,
                   cv::BORDER_REFLECT_101);

  SceneRandom random(StreamSeed(layout.seed, uint64_t(layout.index)) ^ 0x5EEDull);
  cv::Mat picture(layout.height, layout.width, CV_8UC3);
  const double cx = 0.5 * layout.width, cy = 0.5 * layout.height;
  const double corner = cx * cx + cy * cy;
  for (int y = 0; y < layout.height; ++y) {
    const cv::Vec3f* in = blurred.ptr<cv::Vec3f>(y);
    cv::Vec3b* out = picture.ptr<cv::Vec3b>(y);
    for (int x = 0; x < layout.width; ++x) {
      // A lens darkens the corners a little; the sensor adds mostly grey noise.
      const double radius = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / corner;
      const double vignette = 1.0 - 0.18 * radius;
      const double grey = random.Normal() * layout.noise_sigma;
      for (int c = 0; c < 3; ++c) {
        const double value =
            in[x][c] * vignette * 255.0 + grey + 0.3 * layout.noise_sigma * random.Normal();
        out[x][2 - c] = cv::saturate_cast<uchar>(value);  // RGB to BGR
      }
    }
  }
  return picture;
}

}  // namespace trellon::scenes
